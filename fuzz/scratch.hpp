// Scratch files of the fuzz targets, on a RAM-backed directory (/dev/shm when there
// is one, else /tmp), so that a run through real files costs no disk access.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// "/dev/shm/" or "/tmp/".
inline std::string RamDirectory() {
  struct stat st;
  return stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm/" : "/tmp/";
}

// A fresh directory named after prefix in the RAM-backed directory; ends in '/'.
inline std::string RamScratchDirectory(const char* prefix) {
  std::string tmpl = RamDirectory() + prefix + ".XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) std::abort();
  return tmpl + "/";
}

// One scratch file, rewritten with each input; removed when the process ends.
class ScratchFile {
 public:
  explicit ScratchFile(const char* prefix) : path_(RamDirectory() + prefix + ".XXXXXX") {
    fd_ = mkstemp(path_.data());
    if (fd_ < 0) std::abort();
  }
  ~ScratchFile() {
    close(fd_);
    unlink(path_.c_str());
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const char* path() const { return path_.c_str(); }

  // Makes the file hold exactly the size bytes at data.
  void Write(const std::uint8_t* data, std::size_t size) const {
    if (ftruncate(fd_, 0) != 0) std::abort();
    for (std::size_t done = 0; done < size;) {
      ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) std::abort();
      done += static_cast<std::size_t>(n);
    }
  }

 private:
  std::string path_;
  int fd_;
};
