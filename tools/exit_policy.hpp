// The exit's policy as the exit itself reads and applies it, for talvek-check: the
// configuration read by the exit's own configuration code into the exit's own
// block (its objects are linked in), the line of talvek.ini each key came from,
// and the exit's own admission rules deciding a channel.
#pragma once

#include <memory>
#include <string>

#include "exit/schema.hpp"

struct MG;

namespace check {

// The value of a key of talvek.ini as the exit works with it, and the line of the
// file it came from (0: no line; the exit's default).
struct PolicyValue {
  const char* key = nullptr;
  std::string text;  // a switch: its letter; a list: the list as kept
  int line = 0;
};

// What the exit decides for one channel.
struct ExitAnswer {
  bool admitted = false;      // the channel would be defined
  bool wouldRefuse = false;   // admitted under AuditOnly = Y, which a rule refuses
  std::string rule;           // the key of the rule that refused (or would), or ""
};

class ExitPolicy {
 public:
  ExitPolicy();
  ~ExitPolicy();
  ExitPolicy(const ExitPolicy&) = delete;
  ExitPolicy& operator=(const ExitPolicy&) = delete;

  // Reads dir's talvek.ini as an exit instance of queue manager qmgr reads it at
  // initialisation; per-channel files are taken from where the exit takes them.
  // The exit's reading logs into a scratch copy's directory, never to the log the
  // file names. False, with *error, when the file cannot be read.
  bool Read(const std::string& dir, const std::string& qmgr, std::string* error);

  // The key named name (a row of kIniKeys).
  PolicyValue Value(const char* name) const;
  // True when the key's line is there (for a list: it replaces or adds to another).
  bool Present(const char* name) const;
  // True when the exit cannot read the key's list as written, so that its rule
  // refuses every channel of the types the list decides for.
  bool Unreadable(const char* name) const;

  // The exit's decision for a channel of type called name from address, with no
  // partner name: the admission rules of the module, run on the block read above.
  ExitAnswer Decide(const AutoReasonRow& type, const std::string& name,
                    const std::string& address) const;

  const std::string& iniPath() const { return iniPath_; }

 private:
  std::unique_ptr<MG> block_;
  int lines_[kIniKeyCount] = {};
  std::string iniPath_;
  std::string qmgr_;
};

}  // namespace check
