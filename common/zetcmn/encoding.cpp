#include "common/zetcmn/encoding.hpp"
