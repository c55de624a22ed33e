// The platform label of a build: platform and word size, fixed at compile time.
#pragma once

#if defined(__linux__) && defined(__x86_64__)
#define ZET_PLATFORM_LABEL "Linux x86 64-bit"
#elif defined(__linux__) && defined(__aarch64__)
#define ZET_PLATFORM_LABEL "Linux ARM 64-bit"
#elif defined(__linux__) && defined(__powerpc64__)
#define ZET_PLATFORM_LABEL "Linux POWER 64-bit"
#elif defined(__linux__) && defined(__s390x__)
#define ZET_PLATFORM_LABEL "Linux zSeries 64-bit"
#elif defined(__sun) && defined(__x86_64__)
#define ZET_PLATFORM_LABEL "Solaris x86 64-bit"
#elif defined(__sun) && defined(__sparcv9)
#define ZET_PLATFORM_LABEL "Solaris SPARC 64-bit"
#elif defined(_AIX)
#define ZET_PLATFORM_LABEL "AIX 64-bit"
#elif defined(__linux__)
#define ZET_PLATFORM_LABEL "Linux 64-bit"
#else
#define ZET_PLATFORM_LABEL "Unknown platform"
#endif

// The short label of the command-line tools.
#if defined(__linux__)
#define ZET_TOOL_PLATFORM_LABEL "Linux64"
#elif defined(__sun)
#define ZET_TOOL_PLATFORM_LABEL "Solaris64"
#elif defined(_AIX)
#define ZET_TOOL_PLATFORM_LABEL "AIX64"
#else
#define ZET_TOOL_PLATFORM_LABEL "Unknown64"
#endif
