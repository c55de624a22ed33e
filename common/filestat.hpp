// File status for the module and the tools, through a call that every supported C
// library has. On Linux, stat and fstat are functions of their own only since glibc
// 2.33 (before, inline wrappers of a versioned call), so a module that calls them
// does not load where the queue manager runs on glibc 2.28; statx is there since
// 2.28. The fields that the code reads are filled in; the rest stays zero.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstring>

// stat(path) into *st: 0, or -1 with errno set.
inline int FileStatus(const char* path, struct stat* st);
// fstat(fd) into *st: 0, or -1 with errno set.
inline int FileStatusFd(int fd, struct stat* st);

#if defined(__linux__) && defined(STATX_BASIC_STATS)

namespace filestat_detail {

inline int FromStatx(int dirFd, const char* path, int flags, struct stat* st) {
  struct statx sx;
  if (statx(dirFd, path, flags, STATX_BASIC_STATS, &sx) != 0) return -1;
  std::memset(st, 0, sizeof *st);
  st->st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  st->st_ino = sx.stx_ino;
  st->st_mode = sx.stx_mode;
  st->st_nlink = sx.stx_nlink;
  st->st_uid = sx.stx_uid;
  st->st_gid = sx.stx_gid;
  st->st_rdev = makedev(sx.stx_rdev_major, sx.stx_rdev_minor);
  st->st_size = static_cast<off_t>(sx.stx_size);
  st->st_blksize = sx.stx_blksize;
  st->st_blocks = static_cast<blkcnt_t>(sx.stx_blocks);
  st->st_atim = {sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec};
  st->st_mtim = {sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec};
  st->st_ctim = {sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec};
  return 0;
}

}  // namespace filestat_detail

inline int FileStatus(const char* path, struct stat* st) {
  return filestat_detail::FromStatx(AT_FDCWD, path, 0, st);
}

inline int FileStatusFd(int fd, struct stat* st) {
  return filestat_detail::FromStatx(fd, "", AT_EMPTY_PATH, st);
}

#else

inline int FileStatus(const char* path, struct stat* st) { return stat(path, st); }
inline int FileStatusFd(int fd, struct stat* st) { return fstat(fd, st); }

#endif
