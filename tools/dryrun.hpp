// The scratch side of a dry run, shared by talvek-check and the simulator: a
// scratch directory of our own that goes with everything in it (also when a signal
// ends the program), scratch files, the files read and written there, the
// configuration copied there with its log redirected there, and the lines the exit
// adds to its log during a call.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "common/zetini.hpp"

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

// The log file that the configuration in ini (talvek.ini as one reading loaded it)
// names, as the exit resolves it at initialisation for the queue manager qmgr: by
// the exit's own reading of the log settings (tokens expanded, a bare name placed
// in configDir). That reading works on a scratch file holding only the LogFile
// value, at level Q and without rotation, so that it writes nothing anywhere. ""
// when the configuration names none, or a name the exit refuses: the module's
// built-in default applies.
std::string ExitLogFile(IniFile* ini, const std::string& configDir, const std::string& qmgr);

// The name the exit's reading of the log settings makes of the LogFile value value,
// for the queue manager qmgr and the channel name channel (the exit's names at its
// initialisation), a bare name placed in configDir; "" for a name the exit refuses.
std::string ExpandedLogFile(const std::string& value, const std::string& configDir,
                            const std::string& qmgr, const std::string& channel);

// talvek.ini (content) with its log redirected to logPath: the value of the LogFile
// line that counts (line logFileLine, 0 for none) replaced in place, else a LogFile
// line appended at the end. Every other line keeps its number and its bytes; a file
// without a final line end still has none.
std::string RedirectedIni(const std::string& content, int logFileLine, const std::string& logPath);

// What CopyConfiguration found in the configuration directory.
struct ConfigCopy {
  bool hadIni = false;  // the directory has a talvek.ini
  // The log file its talvek.ini names for the queue manager (ExitLogFile), from the
  // one reading the copy is made of; "" for none.
  std::string configuredLog;
};

// The log file that the copy in the scratch directory scratch names instead.
std::string ScratchLog(const std::string& scratch);

// Copies every *.ini file of dir into scratch (a fresh scratch directory, ending in
// '/'), talvek.ini with its log redirected to ScratchLog(scratch) (by RedirectedIni),
// so that an exit whose TALVEK_HOME is scratch reads the configuration as written
// and logs nowhere else. *found says what dir held: the configured log for the
// queue manager qmgr comes from the one reading of talvek.ini's bytes that the copy
// is made of. A directory without talvek.ini gets one all the same, which names
// only the scratch log: the exit decides as without one (every switch off). A
// directory under a per-channel file's name is copied as an empty directory (the
// exit keeps the definition as proposed), a dangling link not at all. dir may lack
// its final '/'. False, with *error saying why, when dir or a file cannot be read, a
// file is not a regular file, talvek.ini has more lines than the exit loads, or the
// copy cannot be written.
bool CopyConfiguration(const std::string& dir, const std::string& scratch,
                       const std::string& qmgr, ConfigCopy* found, std::string* error);

// The scratch directory, removed with everything in it when the object goes or
// when a signal that ends the program comes (tools/signals.hpp).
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
