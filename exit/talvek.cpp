#include "exit/talvek.hpp"
extern "C" void MQStart(void) {}
extern "C" void CE(PMQCXP, PMQCD) {}
