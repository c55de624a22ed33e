#include "common/zetcmn/sysinfo.hpp"
