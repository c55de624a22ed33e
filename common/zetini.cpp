#include "common/zetini.hpp"
