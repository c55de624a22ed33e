#include "common/zetlogini.hpp"
