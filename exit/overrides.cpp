// The channel-definition overrides of an admitted channel.
#include "exit/talvek.hpp"

// Per-channel files are not read yet: the definition stays as the queue manager
// proposed it.
int ProcessChad(PMQCXP, PMQCD, MG*) { return EXIT_OK; }
