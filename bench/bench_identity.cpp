// Identity of the common library in the benchmarks.
#include "common/deliverable.hpp"
#include "common/platform.hpp"
#include "exit/version.hpp"

const DeliverableIdentity kDeliverable = {"TALVEK", TALVEK_BENCH_DEFAULT_LOG, ZET_PLATFORM_LABEL,
                                          EYECATCHER_Version, /*RotationErrorThreshold=*/999,
                                          /*CopyBlockSize=*/1024};
