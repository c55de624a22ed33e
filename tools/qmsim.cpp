#include "tools/qmsim.hpp"
