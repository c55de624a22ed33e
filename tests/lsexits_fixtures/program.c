/* A program of the suite: shows on standard output exactly how it was started
 * (its argv[0], argument count and first argument), writes a line to standard
 * error, and ends with FIXTURE_STATUS. Built with FIXTURE_LIST_FDS, it also names
 * every descriptor it was started with; with FIXTURE_SLEEP, it first sleeps that
 * many seconds. With FIXTURE_SPAWN, it leaves a child running that holds its
 * standard output for 30 seconds, and names that child's process id; with
 * FIXTURE_SETSID as well, that child leaves the process group for a session of its
 * own and leaves a grandchild there too, which it names. */
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
#ifdef FIXTURE_SLEEP
  sleep(FIXTURE_SLEEP);
#endif
  printf("%s version 4.5.6.7 argc=%d argv1=[%s]\n", argv[0], argc, argc > 1 ? argv[1] : "");
#ifdef FIXTURE_SPAWN
  fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
#ifdef FIXTURE_SETSID
    setsid();
    pid_t grandchild = fork();
    if (grandchild > 0) printf("grandchild %d\n", (int)grandchild);
    fflush(stdout);
#endif
    sleep(30);
    printf("late line of the child left running\n");
    return 0;
  }
  printf("child %d\n", (int)child);
#endif
#ifdef FIXTURE_LIST_FDS
  DIR* d = opendir("/proc/self/fd");
  if (d == NULL) return 3;
  printf("descriptors:");
  for (struct dirent* e; (e = readdir(d)) != NULL;) {
    if (e->d_name[0] == '.' || atoi(e->d_name) == dirfd(d)) continue;
    printf(" %s", e->d_name);
  }
  printf("\n");
  closedir(d);
#endif
  fprintf(stderr, "%s: noise on standard error\n", argv[0]);
  return FIXTURE_STATUS;
}
