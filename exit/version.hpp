// The exit module's version text: what ZetGetVersion answers and the version line
// of its log shows. Spelled only here; the test and fuzz builds of the common
// library report it too.
#pragma once

#define EYECATCHER_Version "1.0.6.0"
