// Identity of the common library in the fuzz targets: log lines go nowhere.
#include "common/deliverable.hpp"
#include "common/platform.hpp"

const DeliverableIdentity kDeliverable = {"TALVEK", "/dev/null", ZET_PLATFORM_LABEL, "1.0.6.0",
                                          /*RotationErrorThreshold=*/999, /*CopyBlockSize=*/1024};
