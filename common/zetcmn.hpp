// common/zetcmn: the common utilities, one header per group.
#pragma once

#include "common/zetcmn/address_list.hpp"
#include "common/zetcmn/encoding.hpp"
#include "common/zetcmn/version.hpp"
#include "common/zetcmn/network.hpp"
#include "common/zetcmn/pattern.hpp"
#include "common/zetcmn/strings.hpp"
#include "common/zetcmn/sysinfo.hpp"
#include "common/zetcmn/text.hpp"
