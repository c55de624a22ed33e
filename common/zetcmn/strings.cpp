#include "common/zetcmn/strings.hpp"
