// Identity of the exit module: product name, default log file in the exit's
// directory, platform label and version.
#include "common/deliverable.hpp"
#include "common/platform.hpp"
#include "exit/talvek.hpp"

const DeliverableIdentity kDeliverable = {"TALVEK", TALVEK_EXIT_DIR "talvek.log",
                                          ZET_PLATFORM_LABEL, EYECATCHER_Version_Text};
