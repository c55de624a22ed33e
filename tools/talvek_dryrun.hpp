// talvek-check's dry run: the configuration copied into a scratch directory with
// its log redirected there, one channel offered to the exit, and the report.
#pragma once

#include <string>

#include "common/zetini.hpp"
#include "tools/check_report.hpp"
#include "tools/dryrun.hpp"
#include "tools/qmsim.hpp"
#include "tools/talvek_check_options.hpp"

namespace check {

// The log file that the configuration in ini (talvek.ini as one reading loaded it)
// names, as the exit resolves it at initialisation for the queue manager qmgr: by
// the exit's own reading of the log settings (tokens expanded, a bare name placed
// in configDir). That reading works on a scratch file holding only the LogFile
// value, at level Q and without rotation, so that it writes nothing anywhere. ""
// when the configuration names none, or a name the exit refuses: the module's
// built-in default applies.
std::string ExitLogFile(IniFile* ini, const std::string& configDir, const std::string& qmgr);

// talvek.ini (content) with its log redirected to logPath: the value of the LogFile
// line that counts (line logFileLine, 0 for none) replaced in place, else a LogFile
// line appended at the end. Every other line keeps its number and its bytes; a file
// without a final line end still has none.
std::string RedirectedIni(const std::string& content, int logFileLine, const std::string& logPath);

// The name the exit's reading of the log settings makes of the LogFile value value,
// for the queue manager qmgr and the channel name channel (the exit's names at its
// initialisation), a bare name placed in configDir; "" for a name the exit refuses.
std::string ExpandedLogFile(const std::string& value, const std::string& configDir,
                            const std::string& qmgr, const std::string& channel);

// The channel the options describe, into the report's kind, reason and versions;
// "" when it is well described, else the complaint.
std::string ChannelFromOptions(const Options& opt, Report* r);

// What a dry run has before it offers a channel: the configuration directory
// (absolute, with its final '/') and its scratch copy.
struct DryRunConfig {
  std::string config;
  dryrun::Scratch scratch;
  bool hadIni = false;  // the directory has a talvek.ini
  // The log file its talvek.ini names for the queue manager (ExitLogFile), from the
  // one reading the copy is made of; "" for none.
  std::string configuredLog;
};
// Copies the configuration directory opt names into cfg's scratch directory, as a
// dry run does; "" when done, else the complaint.
std::string PrepareDryRun(const Options& opt, DryRunConfig* cfg);

// Initialisation, the automatic definition of the channel r->opt describes (after
// ChannelFromOptions) and termination of one exit instance of module, whose
// TALVEK_HOME is scratch, recorded into the report: answers, the deciding rule,
// changed fields and log lines (as the exit would have named the administrator's
// files, configuredLog for the scratch log). after and listsAfter, when given, get
// the definition and its exit lists as the exit left them.
void RunExit(const qmsim::Module& module, const std::string& scratch,
             const std::string& configuredLog, Report* r, MQCD* after = nullptr,
             qmsim::ExitLists* listsAfter = nullptr);

// The first entry of an exit list that field names ("MsgExit[1]", "MsgData[1]", ...:
// an entry name of kExitPairs, as the report names it; or in the older spelling of
// talvek-check's --test files, "MsgExitPtr[0]", "MsgUserDataPtr[0]", ...) as the
// exit left it in lists, into *text as the report shows values; false for another
// name.
bool ListEntryText(const qmsim::ExitLists& lists, const std::string& field, std::string* text);

// Runs the dry run that opt asks for with the module at modulePath and prints its
// report. Status: kDefined, kRefused, or kUsage for an error.
int RunDryRun(const Options& opt, const std::string& modulePath);

}  // namespace check
