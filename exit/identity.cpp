// Identity of the exit module: product name, default log file in the exit's
// directory, platform label and version, and the identifying texts that a text
// search of the module file finds.
#include "common/deliverable.hpp"
#include "common/platform.hpp"
#include "exit/paths.hpp"
#include "exit/talvek.hpp"

// The build's exit directory (CMake's TALVEK_EXIT_DIR): this file is compiled for
// each build of the module, everything else once for all of them.
#ifndef TALVEK_EXIT_DIR
#error "TALVEK_EXIT_DIR (the built-in exit directory, ending in '/') must be defined"
#endif
static_assert(sizeof(TALVEK_EXIT_DIR) <= kExitPathSize, "the exit directory fits ExitPath");

const char kExitDirectory[] = TALVEK_EXIT_DIR;

const DeliverableIdentity kDeliverable = {"TALVEK", TALVEK_EXIT_DIR "talvek.log",
                                          ZET_PLATFORM_LABEL, EYECATCHER_Version,
                                          /*RotationErrorThreshold=*/999,
                                          /*CopyBlockSize=*/1024};

// Kept in the image even though nothing reads them all.
[[gnu::used]] const char EYECATCHER_EyeCatcher[] = "TALVEK  ";
[[gnu::used]] const char EYECATCHER_Timestamp[] = __TIME__;
[[gnu::used]] const char EYECATCHER_Filename[] = "talvek";
[[gnu::used]] const char EYECATCHER_Datestamp[] = __DATE__;
