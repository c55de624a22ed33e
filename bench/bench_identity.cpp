// Identity of the common library in the benchmarks.
#include "common/deliverable.hpp"
#include "common/platform.hpp"

const DeliverableIdentity kDeliverable = {"TALVEK", TALVEK_BENCH_DEFAULT_LOG, ZET_PLATFORM_LABEL,
                                          "1.0.6.0", /*RotationErrorThreshold=*/999,
                                          /*CopyBlockSize=*/1024};
