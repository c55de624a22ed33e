#include "common/zetio.hpp"
