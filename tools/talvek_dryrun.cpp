// talvek-check's dry run (see talvek_dryrun.hpp).
#include "tools/talvek_dryrun.hpp"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/fixed.hpp"
#include "exit/config_check.hpp"
#include "exit/paths.hpp"
#include "tools/check_report.hpp"
#include "tools/dryrun.hpp"
#include "tools/qmsim.hpp"

#ifndef TALVEK_EXIT_DIR
#error "TALVEK_EXIT_DIR (the built-in exit directory, ending in '/') must be defined"
#endif

namespace check {

namespace fs = std::filesystem;
using dryrun::CallRecorder;
using dryrun::FileState;
using dryrun::SameState;
using dryrun::Scratch;
using dryrun::StateOf;

namespace {

// Lines as the exit would have written them for the administrator's files: the
// scratch log named as the configured one, the scratch directory as dir.
void ShowAdministratorPaths(std::vector<std::string>* lines, const std::string& scratch,
                            const std::string& dir, const std::string& log) {
  // The log comes before the directory: if its path lies under the scratch directory, replacing
  // the directory first would break the longer path up and it would no longer be found.
  const std::pair<std::string, std::string> swaps[] = {{dryrun::ScratchLog(scratch), log},
                                                       {scratch, dir}};
  for (std::string& line : *lines) {
    for (const auto& [from, to] : swaps) {
      // The search goes on behind the inserted text, so a replacement that contains the searched
      // path is not replaced again and the loop ends.
      for (std::size_t p = line.find(from); p != std::string::npos; p = line.find(from, p)) {
        line.replace(p, from.size(), to);
        p += to.size();
      }
    }
  }
}

// The channel as the queue manager proposes it, with the proposed MCA user and
// exits. From version 4 on, a proposed message, send or receive exit also stands as
// the one entry of its exit list.
qmsim::Channel ProposedChannel(const Options& o, MQLONG channelType, MQLONG cdVersion) {
  qmsim::Channel channel;
  channel.name = o.channel;
  channel.type = channelType;
  channel.qmgr = o.qmgr;
  channel.conname = o.conname;
  channel.remote_user = o.remoteUser;
  channel.partner = o.partner;
  channel.cd_version = cdVersion;
  channel.mca_user = o.mcaUser;
  // k indexes kExitPairs, qmsim::kChannelExits and the option arrays alike, so their rows must
  // stay in the same order.
  for (std::size_t k = 0; k < kExitPairCount; ++k) {
    const qmsim::ChannelExits& e = qmsim::kChannelExits[k];
    channel.*e.fixed = {o.exits[k], o.exitData[k]};
    // A null chain marks an exit kind without a list. User data given without an exit name goes
    // into the fixed field but makes no list entry.
    if (e.chain != nullptr && !o.exits[k].empty()) {
      channel.*e.chain = {{o.exits[k], o.exitData[k]}};
    }
  }
  return channel;
}

// The first entry of the exit list of a half of an exit pair, as lists hold it.
std::string FirstEntry(const qmsim::ExitLists& lists, std::size_t pair, bool data) {
  // The cast relies on the values of qmsim::Chain following the rows of kExitPairs. Both callers
  // skip pairs without an exit list before they ask.
  const auto chain = static_cast<qmsim::Chain>(pair);
  return data ? lists.Data(chain, 0) : lists.Name(chain, 0);
}

// Adds the changes the exit made to the first entry of each exit list, by the
// entries' names.
void ListChanges(const qmsim::ExitLists& before, const qmsim::ExitLists& after,
                 std::vector<check::FieldChange>* changes) {
  // Needed beside ChangedFields because an MQCD only points to its exit lists: a change inside a
  // list leaves the structure's own bytes as they were.
  for (std::size_t k = 0; k < kExitPairCount; ++k) {
    if (!HasExitList(kExitPairs[k])) continue;
    for (bool data : {false, true}) {
      const std::string was = FirstEntry(before, k, data), is = FirstEntry(after, k, data);
      if (was == is) continue;
      const ExitHalf& half = data ? kExitPairs[k].data : kExitPairs[k].exit;
      changes->push_back({half.entryName, check::FieldValueText(was.data(), was.size()),
                          check::FieldValueText(is.data(), is.size())});
    }
  }
}

}  // namespace

// Returns "" on success, else the complaint. The report is written only after every check has
// passed, so a complaint leaves it as it was. opt and config are not set here; RunExit needs both.
std::string ChannelFromOptions(const Options& opt, Report* r) {
  if (opt.channel.empty()) return "--channel is required";
  const ChannelKind* kind = DefaultKind();
  // Without --type the lookup is skipped and the receiver row stays. With one, kind is replaced
  // inside the condition, and null means an unknown word.
  if (!opt.type.empty() && (kind = KindByType(opt.type)) == nullptr) {
    return "unknown channel type '" + opt.type + "'";
  }
  MQLONG reason = kind->reason;
  if (!opt.reason.empty()) {
    const ChannelKind* byReason = KindByReason(opt.reason);
    if (byReason == nullptr) return "unknown reason '" + opt.reason + "'";
    reason = byReason->reason;
    // A reason alone also picks the type. When both are given, the type keeps its own row and just
    // the reason is replaced, so the two may come from different rows.
    if (opt.type.empty()) kind = byReason;
  }
  MQLONG cdVersion = MQCD_CURRENT_VERSION;
  if (!opt.cdVersion.empty() && !ParseVersion(opt.cdVersion, MQCD_CURRENT_VERSION, &cdVersion)) {
    return "--cd-version must be 1 to " + std::to_string(MQCD_CURRENT_VERSION);
  }
  MQLONG cxpVersion = MQCXP_CURRENT_VERSION;
  if (!opt.cxpVersion.empty() &&
      !ParseVersion(opt.cxpVersion, MQCXP_CURRENT_VERSION, &cxpVersion)) {
    return "--cxp-version must be 1 to " + std::to_string(MQCXP_CURRENT_VERSION);
  }
  r->kind = kind;
  r->reason = reason;
  r->cdVersion = cdVersion;
  r->cxpVersion = cxpVersion;
  return "";
}

// Calls the exit in the order Init, definition, Term and records each call's log lines separately.
// The report must already hold opt, config and what ChannelFromOptions fills in, and TALVEK_HOME
// must already name the scratch directory.
void RunExit(const qmsim::Module& module, const std::string& scratch,
             const std::string& configuredLog, Report* r, MQCD* after,
             qmsim::ExitLists* listsAfter) {
  const Options& opt = *r->opt;
  CallRecorder recorder(scratch);
  // Init and Term are called below in both patterns; the pattern given here is what tells the
  // instance which one applies.
  qmsim::ExitInstance exit(module, r->cxpVersion,
                           opt.noInit ? qmsim::CallingPattern::kNoInit
                                      : qmsim::CallingPattern::kWithInit);
  r->initLines = recorder.Record([&] { r->initResponse = exit.Init(opt.qmgr); });

  const qmsim::Channel channel = ProposedChannel(opt, r->kind->channelType, r->cdVersion);
  qmsim::ExitLists lists;
  MQCD cd = qmsim::MakeDefinition(channel, &lists);
  const MQCD before = cd;
  // The lists need their own copy, because copying an MQCD copies its pointers and not the entries
  // behind them. Without it, a list changed by the exit would be compared with itself.
  const qmsim::ExitLists listsBefore = lists;
  SetField(exit.parms().PartnerName, channel.partner);
  r->defineLines = recorder.Record(
      [&] { r->response = exit.Call(MQXT_CHANNEL_AUTO_DEF_EXIT, r->reason, &cd); });
  // The rule that decided, from the exit's own record of the call.
  const AdmissionDecision decision = exit.decision();
  // Decision and feedback are read before Term, so that they are those the definition call left.
  r->rule = check::DecidingRuleKey(decision, r->reason);
  r->wouldRefuse = (decision.flags & DECISION_WOULD_REFUSE) != 0;
  r->feedback = exit.parms().Feedback;
  // The length is taken from the copy made before the call, so an exit that changes StrucLength
  // does not change how much is compared.
  r->changes = check::ChangedFields(before, cd, static_cast<std::size_t>(before.StrucLength));
  ListChanges(listsBefore, lists, &r->changes);
  // Both outputs are optional. A caller that wants list entries must ask for listsAfter as well,
  // since lists ends with this function and an MQCD copy does not carry the entries.
  if (after != nullptr) *after = cd;
  if (listsAfter != nullptr) *listsAfter = lists;
  r->termLines = recorder.Record([&] { r->termResponse = exit.Term(); });
  for (std::vector<std::string>* lines : {&r->initLines, &r->defineLines, &r->termLines}) {
    ShowAdministratorPaths(lines, scratch, r->config, configuredLog);
  }
}

// Finds the directory, creates the scratch directory and copies the configuration into it,
// stopping at the first problem; "" means ready. The exit works in cfg->scratch afterwards, so cfg
// must live until the last call to it.
std::string PrepareDryRun(const Options& opt, DryRunConfig* cfg) {
  std::string config;
  {
    std::string dirError;
    if (!ConfigDirectory(opt.config, &config, &dirError)) return dirError;
  }
  {
    std::error_code ec;
    // The error_code form does not throw; on failure the name stays as it was. Normalising is done
    // on the text alone, so "/a/b/../c" becomes "/a/c" without following links.
    fs::path absolute = fs::absolute(config, ec);
    if (!ec) config = absolute.lexically_normal().string();
  }
  // RunDryRun appends file names directly to this path, so it needs the final slash.
  cfg->config = WithSlash(config);
  if (!cfg->scratch.Create("talvek-check")) {
    return std::string("cannot create a scratch directory: ") + std::strerror(errno);
  }
  std::string copyError;
  if (!dryrun::CopyConfiguration(cfg->config, cfg->scratch.path(), opt.qmgr, &cfg->found,
                                 &copyError)) {
    return copyError;
  }
  return "";
}

// Finds the first entry of an exit list by its entry name or by the list's field name with "[0]".
// For another field it returns false and leaves *text alone, so the caller can look elsewhere.
bool ListEntryText(const qmsim::ExitLists& lists, const std::string& field, std::string* text) {
  for (std::size_t k = 0; k < kExitPairCount; ++k) {
    if (!HasExitList(kExitPairs[k])) continue;
    for (bool data : {false, true}) {
      const ExitHalf& half = data ? kExitPairs[k].data : kExitPairs[k].exit;
      // The older spelling names the list's address field and counts from 0.
      if (field != half.entryName && field != std::string(half.list.name) + "[0]") continue;
      const std::string v = FirstEntry(lists, k, data);
      *text = check::FieldValueText(v.data(), v.size());
      return true;
    }
  }
  return false;
}

int RunDryRun(const Options& opt, const std::string& modulePath) {
  Report r;
  r.module = modulePath;
  r.opt = &opt;
  const std::string problem = ChannelFromOptions(opt, &r);
  // A bad option gets the hint to --help, while a failed preparation below does not; both end with
  // status 2.
  if (!problem.empty()) return UsageError(opt.json, problem);
  const ChannelKind* kind = r.kind;
  const MQLONG cdVersion = r.cdVersion;

  // The configuration, copied into the scratch directory.
  DryRunConfig prepared;
  const std::string prepareError = PrepareDryRun(opt, &prepared);
  if (!prepareError.empty()) return Failure(opt.json, prepareError);
  const std::string& config = prepared.config;
  const Scratch& scratch = prepared.scratch;
  const bool hadIni = prepared.found.hadIni;
  std::string configuredLog = prepared.found.configuredLog;

  r.config = config;

  // Remembered before the default path is filled in, because the note on the log words the two
  // cases differently.
  const bool defaultLog = configuredLog.empty();
  if (defaultLog) configuredLog = std::string(TALVEK_EXIT_DIR) + kLogFileBaseName;
  if (!opt.remoteUser.empty() && !kind->remoteUser) {
    // Static and built at compile time, so the joined text exists once and lasts for the whole
    // program.
    static constexpr TypeList kWithRemoteUser = JoinTypes(
        [](const AutoReasonRow& t) { return t.remoteUser; }, &AutoReasonRow::channels, " and ");
    r.notes.push_back(std::string("--remote-user is given for a ") + kind->typeWord +
                      " channel, which has none: the remote user identifier is relevant only "
                      "to " + kWithRemoteUser.text +
                      " channels (this dry run passes it as given)");
  }
  if (!hadIni) {
    r.notes.push_back(config + kIniFileBaseName +
                      " does not exist: the exit reads no configuration and refuses every "
                      "automatic definition");
  }
  r.notes.push_back(std::string(defaultLog ? "the exit would log to its built-in default "
                                           : "the configuration would log to ") +
                    configuredLog + "; this dry run logged to its scratch directory instead");
  const std::string builtInLog = std::string(TALVEK_EXIT_DIR) + kLogFileBaseName;
  // Both logs are looked at before the module is loaded, so that a write made while loading shows
  // up in the comparison at the end too.
  const FileState builtInBefore = StateOf(builtInLog);
  const FileState configuredBefore = StateOf(configuredLog);

  // The order matters: PrepareDryRun may read this variable to find the real directory, and the
  // exit must then find the scratch copy there. The last argument overwrites an existing value.
  setenv(kHomeVariable, scratch.path().c_str(), 1);
  qmsim::Module module;
  std::string error;
  if (!module.Load(modulePath, &error)) {
    return Failure(opt.json, "cannot load " + modulePath + ": " + error);
  }
  r.version = module.Version();

  RunExit(module, scratch.path(), configuredLog, &r);
  if (cdVersion < MQCD_VERSION_2) {
    r.notes.push_back("an MQCD of version " + std::to_string(cdVersion) +
                      " has no ConnectionName field, so the exit sees no connection name" +
                      (opt.conname.empty() ? "" : " (--conname does not reach it)"));
  }

  if (opt.noInit) {
    r.notes.push_back("called without MQXR_INIT and MQXR_TERM, as a queue manager that sends only "
                      "the automatic-definition reason: the exit read its configuration and "
                      "released it within the one call");
  }
  // A failed initialisation is only noted: RunExit has gone on to the definition call whatever
  // Init answered.
  if (r.initResponse != MQXCC_OK) {
    r.notes.push_back("the initialisation answered " + ResponseText(r.initResponse));
  }
  std::vector<std::pair<std::string, FileState>> watched = {{builtInLog, builtInBefore}};
  // When the configuration logs to the built-in path, the file is watched once, so a change gives
  // one warning and not two.
  if (configuredLog != builtInLog) watched.push_back({configuredLog, configuredBefore});
  for (const auto& [path, state] : watched) {
    if (!SameState(state, StateOf(path))) {
      r.notes.push_back("warning: " + path +
                        " changed during the dry run (by the exit or another process)");
    }
  }

  // Printing comes last because the notes are gathered up to this point.
  if (opt.json) {
    PrintJson(r);
  } else {
    PrintText(r);
  }
  return r.defined() ? kDefined : kRefused;
}

}  // namespace check
