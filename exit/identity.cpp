// Identity of the exit module: product name, default log file in the exit's
// directory, platform label and version, and the identifying texts that a text
// search of the module file finds.
#include "common/deliverable.hpp"
#include "common/platform.hpp"
#include "exit/talvek.hpp"

const DeliverableIdentity kDeliverable = {"TALVEK", TALVEK_EXIT_DIR "talvek.log",
                                          ZET_PLATFORM_LABEL, EYECATCHER_Version,
                                          /*RotationErrorThreshold=*/999,
                                          /*CopyBlockSize=*/1024};

// Kept in the image even though nothing reads them all.
[[gnu::used]] const char EYECATCHER_EyeCatcher[] = "TALVEK  ";
[[gnu::used]] const char EYECATCHER_Timestamp[] = __TIME__;
[[gnu::used]] const char EYECATCHER_Filename[] = "talvek";
[[gnu::used]] const char EYECATCHER_Datestamp[] = __DATE__;
