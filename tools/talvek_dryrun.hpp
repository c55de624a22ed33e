// talvek-check's dry run: the configuration copied into a scratch directory with
// its log redirected there (dryrun::CopyConfiguration, as qmsim copies it), one
// channel offered to the exit, and the report.
#pragma once

#include <string>

#include "tools/check_report.hpp"
#include "tools/dryrun.hpp"
#include "tools/qmsim.hpp"
#include "tools/talvek_check_options.hpp"

namespace check {

// The channel the options describe, into the report's kind, reason and versions;
// "" when it is well described, else the complaint.
std::string ChannelFromOptions(const Options& opt, Report* r);

// What a dry run has before it offers a channel: the configuration directory
// (absolute, with its final '/') and its scratch copy.
struct DryRunConfig {
  std::string config;
  dryrun::Scratch scratch;
  dryrun::ConfigCopy found;  // what the directory held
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
