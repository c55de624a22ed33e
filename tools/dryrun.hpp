// The scratch side of a dry run, shared by talvek-check and the simulator: a
// scratch directory of our own that goes with everything in it (also when a signal
// ends the program), scratch files, the files read and written there, and the lines
// the exit adds to its log during a call.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace dryrun {

// What kind of file st describes, when it is not a regular file or a directory
// (which a configuration directory may hold beside its files); nullptr otherwise.
const char* SpecialFileKind(const struct stat& st);

// The whole regular file, or false (errno set) when it cannot be read. The file is
// opened without blocking and checked on its descriptor, so a FIFO put in its
// place is refused (EINVAL) instead of waiting for a writer.
bool ReadWholeFile(const std::string& path, std::string* content);

// The names in dir that end in ".ini" (a name longer than that), sorted: the
// configuration directory's files as the exit may read them. False, with *error
// the system's reason, when dir cannot be read. An empty dir (an empty TALVEK_HOME)
// names the working directory.
bool IniFileNames(const std::string& dir, std::vector<std::string>* names, std::string* error);

// Creates path (which must not exist) with content, readable by its owner only.
bool WriteNewFile(const std::string& path, const std::string& content);

// The scratch directory, removed with everything in it when the object goes or
// when SIGINT, SIGTERM, SIGHUP or SIGPIPE ends the program.
class Scratch {
 public:
  Scratch() = default;
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // Makes a fresh directory "<name>.XXXXXX" under $TMPDIR (when usable) or /tmp.
  bool Create(const char* name);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Follows files that the exit appends to: the lines added since the last look.
class LogFollower {
 public:
  // Appends the lines added to path since the last call for it, each after mark.
  void NewLines(const std::string& path, const char* mark, std::vector<std::string>* lines);

 private:
  std::map<std::string, std::size_t> seen_;
};

// What the exit writes during one call: new lines of its log file, and anything it
// puts on standard output (where its logger goes when the log file cannot be opened).
class CallRecorder {
 public:
  explicit CallRecorder(const std::string& dir);

  // Runs call with standard output sent to the scratch directory; returns the lines
  // the call wrote, those from standard output marked as such.
  template <typename Call>
  std::vector<std::string> Record(Call call) {
    const int saved = RedirectStdout();
    call();
    RestoreStdout(saved);
    std::vector<std::string> lines;
    follower_.NewLines(log_, "", &lines);
    follower_.NewLines(stdout_, "(standard output) ", &lines);
    return lines;
  }

 private:
  int RedirectStdout();
  void RestoreStdout(int saved);

  std::string log_;
  std::string stdout_;
  LogFollower follower_;
};

// A scratch file of our own, removed when the object goes.
class ScratchFile {
 public:
  ScratchFile() = default;
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Creates it under $TMPDIR (else /tmp) with content; false when it cannot.
  bool Create(const std::string& content);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The identity of a file, to tell whether anything wrote to it.
struct FileState {
  bool exists = false;
  off_t size = 0;
  struct timespec mtime = {};
};

FileState StateOf(const std::string& path);
bool SameState(const FileState& a, const FileState& b);

}  // namespace dryrun
