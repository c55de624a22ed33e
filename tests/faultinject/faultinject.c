/* A fault-injection seam, loaded with LD_PRELOAD into a test driver. While the
 * driver has armed it (faultinject_arm), it counts the calls of each kind below and
 * makes the n-th call of one chosen kind fail, and with TALVEK_FI_RUN the calls of
 * that kind right after it too (a fault that persists, or a second one in a row):
 *
 *   open    open, open64, openat, openat64, __open_2, __open64_2, fopen, fopen64
 *   read    read, fgets, __fgets_chk, fread, __fread_chk (the stream reads)
 *   write   write, fwrite, fputs, fputc
 *   close   close, fclose (the descriptor or stream is released first, as Linux
 *           does even when close reports an error)
 *   rename  rename, renameat
 *   remove  remove, unlink, unlinkat
 *   stat    stat, stat64, lstat, lstat64, fstatat, fstatat64, statx
 *   malloc  malloc, calloc, realloc (answer null with ENOMEM)
 *
 * Configured by the environment of the process:
 *   TALVEK_FI_CALL   the kind to fail (one of the names above); unset: count only
 *   TALVEK_FI_NTH    which call of that kind fails, from 1
 *   TALVEK_FI_RUN    how many calls of that kind fail from there on (default 1)
 *   TALVEK_FI_ERRNO  ENOSPC, EACCES, EIO, EINTR, or SHORT: a write that puts out
 *                    half of what it was given (at least one byte) and succeeds
 *
 * And a clock that passes midnight while an instance waits for a lock:
 *   TALVEK_FI_CLOCK_SHIFT  seconds added to the wall clock (time, clock_gettime)
 *                          while armed, until the first lock that the armed process
 *                          takes with flock
 *
 * Allocations made while armed are remembered until freed, so that the driver can
 * ask how many are still live. Everything here is for one driver thread at a time;
 * calls from other threads are passed through but counted too. Does not mix with
 * AddressSanitizer (both replace malloc): the fault tests use the normal build. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

enum Kind { K_OPEN, K_READ, K_WRITE, K_CLOSE, K_RENAME, K_REMOVE, K_STAT, K_MALLOC, K_COUNT };
static const char* const kKindNames[K_COUNT] = {"open",   "read",   "write", "close",
                                                "rename", "remove", "stat",  "malloc"};

#define SHORT_WRITE (-1)

static int g_armed;
static int g_configured;
static int g_target = -1;  /* kind to fail, or -1 */
static long g_nth;
static long g_run = 1;
static int g_errno;
static int g_fired;
static long g_counts[K_COUNT];
static long g_clockShift;
static int g_lockHeld;

/* Live allocations made while armed: open addressing over pointer values. */
#define LIVE_SLOTS 8192
static void* g_live[LIVE_SLOTS];
static long g_liveCount;
static int g_lock;

extern void* __libc_malloc(size_t);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void __libc_free(void*);

static void Lock(void) {
  while (__atomic_exchange_n(&g_lock, 1, __ATOMIC_ACQUIRE)) {
  }
}
static void Unlock(void) { __atomic_store_n(&g_lock, 0, __ATOMIC_RELEASE); }

static size_t Slot(const void* p) { return ((size_t)p >> 4) * 2654435761u % LIVE_SLOTS; }

static void Remember(void* p) {
  if (p == NULL) return;
  Lock();
  size_t i = Slot(p);
  for (size_t n = 0; n < LIVE_SLOTS; ++n, i = (i + 1) % LIVE_SLOTS) {
    if (g_live[i] == NULL || g_live[i] == (void*)1) {
      g_live[i] = p;
      ++g_liveCount;
      break;
    }
  }
  Unlock();
}

static void Forget(void* p) {
  if (p == NULL) return;
  Lock();
  size_t i = Slot(p);
  for (size_t n = 0; n < LIVE_SLOTS && g_live[i] != NULL; ++n, i = (i + 1) % LIVE_SLOTS) {
    if (g_live[i] == p) {
      g_live[i] = (void*)1; /* a tombstone keeps later probes going */
      --g_liveCount;
      break;
    }
  }
  Unlock();
}

static int ErrnoByName(const char* s) {
  if (s == NULL) return EIO;
  if (strcmp(s, "ENOSPC") == 0) return ENOSPC;
  if (strcmp(s, "EACCES") == 0) return EACCES;
  if (strcmp(s, "EINTR") == 0) return EINTR;
  if (strcmp(s, "SHORT") == 0) return SHORT_WRITE;
  return EIO;
}

static void Configure(void) {
  if (g_configured) return;
  g_configured = 1;
  const char* shift = getenv("TALVEK_FI_CLOCK_SHIFT");
  if (shift != NULL) g_clockShift = strtol(shift, NULL, 10);
  const char* call = getenv("TALVEK_FI_CALL");
  const char* nth = getenv("TALVEK_FI_NTH");
  if (call == NULL || nth == NULL) return;
  for (int k = 0; k < K_COUNT; ++k) {
    if (strcmp(call, kKindNames[k]) == 0) g_target = k;
  }
  g_nth = strtol(nth, NULL, 10);
  const char* run = getenv("TALVEK_FI_RUN");
  if (run != NULL && strtol(run, NULL, 10) > 0) g_run = strtol(run, NULL, 10);
  g_errno = ErrnoByName(getenv("TALVEK_FI_ERRNO"));
}

/* Counts one call of kind k; answers the injected error (or SHORT_WRITE) when this
 * is one of the calls to fail, else 0. */
static int Fault(int k) {
  if (!__atomic_load_n(&g_armed, __ATOMIC_ACQUIRE)) return 0;
  long n = __atomic_add_fetch(&g_counts[k], 1, __ATOMIC_RELAXED);
  if (k != g_target || n < g_nth || n - g_nth >= g_run) return 0;
  g_fired = 1;
  return k == K_MALLOC ? ENOMEM : g_errno;
}

/* The next definition of name. The lookup may allocate once: that allocation is
 * the loader's, neither counted nor remembered. */
#define REAL(name)                                          \
  static __typeof__(&name) real_##name;                                        \
  if (real_##name == NULL) {                                      \
    int armed = __atomic_exchange_n(&g_armed, 0, __ATOMIC_ACQ_REL); \
    real_##name = (__typeof__(&name))dlsym(RTLD_NEXT, #name);                  \
    __atomic_store_n(&g_armed, armed, __ATOMIC_RELEASE);          \
  }

/* ---- the driver's controls ------------------------------------------------------- */

void faultinject_arm(int on) {
  Configure();
  if (on) {
    memset(g_counts, 0, sizeof g_counts);
    g_fired = 0;
    __atomic_store_n(&g_lockHeld, 0, __ATOMIC_RELEASE);
  }
  __atomic_store_n(&g_armed, on, __ATOMIC_RELEASE);
}
long faultinject_count(const char* kind) {
  for (int k = 0; k < K_COUNT; ++k) {
    if (strcmp(kind, kKindNames[k]) == 0) return g_counts[k];
  }
  return -1;
}
int faultinject_fired(void) { return g_fired; }
long faultinject_live_allocations(void) { return g_liveCount; }

/* ---- malloc ---------------------------------------------------------------------- */

void* malloc(size_t n) {
  if (Fault(K_MALLOC)) {
    errno = ENOMEM;
    return NULL;
  }
  void* p = __libc_malloc(n);
  if (__atomic_load_n(&g_armed, __ATOMIC_ACQUIRE)) Remember(p);
  return p;
}

void* calloc(size_t n, size_t size) {
  if (Fault(K_MALLOC)) {
    errno = ENOMEM;
    return NULL;
  }
  void* p = __libc_calloc(n, size);
  if (__atomic_load_n(&g_armed, __ATOMIC_ACQUIRE)) Remember(p);
  return p;
}

void* realloc(void* old, size_t n) {
  if (Fault(K_MALLOC)) {
    errno = ENOMEM;
    return NULL;
  }
  void* p = __libc_realloc(old, n);
  if (p != NULL || n == 0) Forget(old);
  if (p != NULL && __atomic_load_n(&g_armed, __ATOMIC_ACQUIRE)) Remember(p);
  return p;
}

void free(void* p) {
  Forget(p);
  __libc_free(p);
}

/* ---- open ------------------------------------------------------------------------ */

int __open_2(const char*, int);
int __open64_2(const char*, int);
char* __fgets_chk(char*, size_t, int, FILE*);
size_t __fread_chk(void*, size_t, size_t, size_t, FILE*);

static mode_t ModeArg(int flags, va_list ap) {
  return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(ap, int) : 0;
}

#define FAIL_OR_PASS(kind, ret)     \
  do {                              \
    int e = Fault(kind);            \
    if (e && e != SHORT_WRITE) {    \
      errno = e;                    \
      return ret;                   \
    }                               \
  } while (0)

/* Takes the mode argument that open and openat have with O_CREAT or O_TMPFILE, then
 * counts the call (and fails it when it is the one). */
#define OPEN_PROLOGUE(flags)          \
  va_list ap;                         \
  va_start(ap, flags);                \
  mode_t mode = ModeArg(flags, ap);   \
  va_end(ap);                         \
  FAIL_OR_PASS(K_OPEN, -1)

#define DEFINE_OPEN(name)                         \
  int name(const char* path, int flags, ...) {    \
    OPEN_PROLOGUE(flags);                         \
    REAL(name);                                   \
    return real_##name(path, flags, mode);        \
  }
DEFINE_OPEN(open)
DEFINE_OPEN(open64)

#define DEFINE_OPENAT(name)                                \
  int name(int dir, const char* path, int flags, ...) {    \
    OPEN_PROLOGUE(flags);                                  \
    REAL(name);                                            \
    return real_##name(dir, path, flags, mode);            \
  }
DEFINE_OPENAT(openat)
DEFINE_OPENAT(openat64)

#define DEFINE_OPEN2(name)                                 \
  int name(const char* path, int flags) {                  \
    FAIL_OR_PASS(K_OPEN, -1);                              \
    REAL(name);                 \
    return real_##name(path, flags);                       \
  }
DEFINE_OPEN2(__open_2)
DEFINE_OPEN2(__open64_2)

#define DEFINE_FOPEN(name)                                 \
  FILE* name(const char* path, const char* mode) {         \
    FAIL_OR_PASS(K_OPEN, NULL);                              \
    REAL(name);                                   \
    return real_##name(path, mode);                        \
  }
DEFINE_FOPEN(fopen)
DEFINE_FOPEN(fopen64)

/* ---- read ------------------------------------------------------------------------ */

/* A failed stream read: the stream's error indicator is set, as a failing read(2)
 * underneath would set it (glibc's _IO_ERR_SEEN). */
static void StreamError(FILE* fp, int e) {
  fp->_flags |= 0x0020;
  errno = e;
}

ssize_t read(int fd, void* buf, size_t n) {
  FAIL_OR_PASS(K_READ, -1);
  REAL(read);
  return real_read(fd, buf, n);
}

char* fgets(char* s, int n, FILE* fp) {
  int e = Fault(K_READ);
  if (e && e != SHORT_WRITE) {
    StreamError(fp, e);
    return NULL;
  }
  REAL(fgets);
  return real_fgets(s, n, fp);
}

char* __fgets_chk(char* s, size_t size, int n, FILE* fp) {
  int e = Fault(K_READ);
  if (e && e != SHORT_WRITE) {
    StreamError(fp, e);
    return NULL;
  }
  REAL(__fgets_chk);
  return real___fgets_chk(s, size, n, fp);
}

size_t fread(void* p, size_t size, size_t n, FILE* fp) {
  int e = Fault(K_READ);
  if (e && e != SHORT_WRITE) {
    StreamError(fp, e);
    return 0;
  }
  REAL(fread);
  return real_fread(p, size, n, fp);
}

size_t __fread_chk(void* p, size_t room, size_t size, size_t n, FILE* fp) {
  int e = Fault(K_READ);
  if (e && e != SHORT_WRITE) {
    StreamError(fp, e);
    return 0;
  }
  REAL(__fread_chk);
  return real___fread_chk(p, room, size, n, fp);
}

/* ---- write ----------------------------------------------------------------------- */

ssize_t write(int fd, const void* buf, size_t n) {
  int e = Fault(K_WRITE);
  REAL(write);
  if (e == SHORT_WRITE) return real_write(fd, buf, n > 1 ? n / 2 : n);
  if (e) {
    errno = e;
    return -1;
  }
  return real_write(fd, buf, n);
}

size_t fwrite(const void* p, size_t size, size_t n, FILE* fp) {
  int e = Fault(K_WRITE);
  REAL(fwrite);
  if (e == SHORT_WRITE) return real_fwrite(p, size, n > 1 ? n / 2 : n, fp);
  if (e) {
    StreamError(fp, e);
    return 0;
  }
  return real_fwrite(p, size, n, fp);
}

int fputs(const char* s, FILE* fp) {
  int e = Fault(K_WRITE);
  REAL(fputs);
  if (e == SHORT_WRITE) {
    size_t len = strlen(s);
    REAL(fwrite);
    return real_fwrite(s, 1, len > 1 ? len / 2 : len, fp) > 0 ? 0 : EOF;
  }
  if (e) {
    StreamError(fp, e);
    return EOF;
  }
  return real_fputs(s, fp);
}

int fputc(int c, FILE* fp) {
  int e = Fault(K_WRITE);
  if (e && e != SHORT_WRITE) {
    StreamError(fp, e);
    return EOF;
  }
  REAL(fputc);
  return real_fputc(c, fp);
}

/* ---- close ----------------------------------------------------------------------- */

int close(int fd) {
  int e = Fault(K_CLOSE);
  REAL(close);
  int rc = real_close(fd);
  if (e && e != SHORT_WRITE) {
    errno = e;
    return -1;
  }
  return rc;
}

int fclose(FILE* fp) {
  int e = Fault(K_CLOSE);
  REAL(fclose);
  int rc = real_fclose(fp);
  if (e && e != SHORT_WRITE) {
    errno = e;
    return EOF;
  }
  return rc;
}

/* ---- rename, remove -------------------------------------------------------------- */


int rename(const char* from, const char* to) {
  FAIL_OR_PASS(K_RENAME, -1);
  REAL(rename);
  return real_rename(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  FAIL_OR_PASS(K_RENAME, -1);
  REAL(renameat);
  return real_renameat(fromDir, from, toDir, to);
}

int remove(const char* path) {
  FAIL_OR_PASS(K_REMOVE, -1);
  REAL(remove);
  return real_remove(path);
}

int unlink(const char* path) {
  FAIL_OR_PASS(K_REMOVE, -1);
  REAL(unlink);
  return real_unlink(path);
}

int unlinkat(int dir, const char* path, int flags) {
  FAIL_OR_PASS(K_REMOVE, -1);
  REAL(unlinkat);
  return real_unlinkat(dir, path, flags);
}

/* ---- the clock and the lock ---------------------------------------------------- */

/* The shift of the wall clock now: TALVEK_FI_CLOCK_SHIFT until the first lock. */
static time_t ClockShift(void) {
  if (!__atomic_load_n(&g_armed, __ATOMIC_ACQUIRE)) return 0;
  return __atomic_load_n(&g_lockHeld, __ATOMIC_ACQUIRE) ? 0 : (time_t)g_clockShift;
}

time_t time(time_t* out) {
  REAL(time);
  time_t now = real_time(NULL) + ClockShift();
  if (out != NULL) *out = now;
  return now;
}

int clock_gettime(clockid_t clock, struct timespec* ts) {
  REAL(clock_gettime);
  int rc = real_clock_gettime(clock, ts);
  if (rc == 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE)) {
    ts->tv_sec += ClockShift();
  }
  return rc;
}

int flock(int fd, int op) {
  REAL(flock);
  int rc = real_flock(fd, op);
  if (rc == 0 && (op & (LOCK_SH | LOCK_EX)) != 0) {
    __atomic_store_n(&g_lockHeld, 1, __ATOMIC_RELEASE);
  }
  return rc;
}

/* ---- stat ------------------------------------------------------------------------ */

#define DEFINE_STAT(name, st)                              \
  int name(const char* path, struct st* buf) {             \
    FAIL_OR_PASS(K_STAT, -1);                              \
    REAL(name);          \
    return real_##name(path, buf);                         \
  }
DEFINE_STAT(stat, stat)
DEFINE_STAT(lstat, stat)
DEFINE_STAT(stat64, stat64)
DEFINE_STAT(lstat64, stat64)

#define DEFINE_FSTATAT(name, st)                                     \
  int name(int dir, const char* path, struct st* buf, int flags) {   \
    FAIL_OR_PASS(K_STAT, -1);                                        \
    REAL(name);          \
    return real_##name(dir, path, buf, flags);                       \
  }
DEFINE_FSTATAT(fstatat, stat)
DEFINE_FSTATAT(fstatat64, stat64)

/* The module's stat and fstat. */
int statx(int dir, const char* path, int flags, unsigned int mask, struct statx* buf) {
  FAIL_OR_PASS(K_STAT, -1);
  REAL(statx);
  return real_statx(dir, path, flags, mask, buf);
}
