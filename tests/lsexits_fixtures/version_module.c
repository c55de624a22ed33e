/* A module of the suite as the version listing tool meets it: it exports
 * ZetGetVersion, which copies FIXTURE_VERSION into the caller's buffer the way
 * strncpy does (the rest of the buffer up to length becomes NUL). Built with
 * FIXTURE_UNTERMINATED, it writes only the characters of its version and leaves
 * the rest of the buffer as it found it. Built with FIXTURE_CONTROL_BYTES, its
 * version holds a line feed, an escape sequence and a backslash; with
 * FIXTURE_LEAK_FD, loading it opens a descriptor without close-on-exec and never
 * closes it. */
#include <stddef.h>

#ifdef FIXTURE_CONTROL_BYTES
#define FIXTURE_VERSION "1.0\n\033[31m\\\177"
#endif

#ifdef FIXTURE_LEAK_FD
#include <fcntl.h>
__attribute__((constructor)) static void LeakDescriptor(void) { (void)open("/dev/null", O_RDONLY); }
#endif

__attribute__((visibility("default"))) char* ZetGetVersion(char** buffer, int length) {
  static const char version[] = FIXTURE_VERSION;
  char* out = *buffer;
  int i = 0;
  for (; i < length && version[i] != '\0'; ++i) out[i] = version[i];
#ifndef FIXTURE_UNTERMINATED
  for (; i < length; ++i) out[i] = '\0';
#endif
  return out;
}
