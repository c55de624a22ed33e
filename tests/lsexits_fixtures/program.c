/* A program of the suite: shows on standard output exactly how it was started
 * (its argv[0], argument count and first argument), writes a line to standard
 * error, and ends with FIXTURE_STATUS. */
#include <stdio.h>

int main(int argc, char** argv) {
  printf("%s version 4.5.6.7 argc=%d argv1=[%s]\n", argv[0], argc, argc > 1 ? argv[1] : "");
  fprintf(stderr, "%s: noise on standard error\n", argv[0]);
  return FIXTURE_STATUS;
}
