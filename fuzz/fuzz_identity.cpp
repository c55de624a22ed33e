// Identity of the common library in the fuzz targets: log lines go nowhere.
#include "common/deliverable.hpp"
#include "common/platform.hpp"
#include "exit/version.hpp"

const DeliverableIdentity kDeliverable = {"TALVEK", "/dev/null", ZET_PLATFORM_LABEL, EYECATCHER_Version,
                                          /*RotationErrorThreshold=*/999, /*CopyBlockSize=*/1024};
