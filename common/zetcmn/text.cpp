#include "common/zetcmn/text.hpp"
