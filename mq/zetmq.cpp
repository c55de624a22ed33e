#include "mq/zetmq.hpp"
