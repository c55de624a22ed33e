// Identity of the common library in the unit tests: the default log file lies in
// the build tree.
#include "common/deliverable.hpp"
#include "common/platform.hpp"
#include "exit/version.hpp"

const DeliverableIdentity kDeliverable = {"TALVEK", TALVEK_TEST_DEFAULT_LOG, ZET_PLATFORM_LABEL,
                                          EYECATCHER_Version, /*RotationErrorThreshold=*/999,
                                          /*CopyBlockSize=*/1024};
