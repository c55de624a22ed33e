#include "common/zetcmn/pattern.hpp"
