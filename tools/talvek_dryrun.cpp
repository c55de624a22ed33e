// talvek-check's dry run (see talvek_dryrun.hpp).
#include "tools/talvek_dryrun.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/deliverable.hpp"
#include "common/fixed.hpp"
#include "common/zetini.hpp"
#include "common/zetio.hpp"
#include "common/zetlogini.hpp"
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
using dryrun::ReadWholeFile;
using dryrun::SameState;
using dryrun::Scratch;
using dryrun::ScratchFile;
using dryrun::SpecialFileKind;
using dryrun::StateOf;
using dryrun::WriteNewFile;

std::string ExitLogFile(IniFile* ini, const std::string& configDir, const std::string& qmgr) {
  LogIniFileParms quiet = {};  // level 0: the library writes nothing
  char value[sizeof(LogIniFileParms::LogFile)] = {};
  // The loaded copy only: "" names no file to read a second time.
  IniGetString(ini, LOG_KEY_LOG_FILE.key, "", value, sizeof value, "", &quiet);
  if (value[0] == '\0') return "";
  return ExpandedLogFile(value, configDir, qmgr, "");
}

std::string ExpandedLogFile(const std::string& value, const std::string& configDir,
                            const std::string& qmgr, const std::string& channel) {
  ScratchFile settings;
  if (!settings.Create(std::string(LOG_KEY_LOG_MODE.key) + " = Q\n" + LOG_KEY_ROTATE.key +
                       " = N\n" + LOG_KEY_LOG_FILE.key + " = " + value + "\n")) {
    return "";
  }
  LogIniFileParms parms;
  SetDefaultLogIniFileParms(&parms, LOG_LEVEL_QUIET, 0);
  LogFileTokens tokens = {};
  std::snprintf(tokens.QMgrName, sizeof tokens.QMgrName, "%s", qmgr.c_str());
  for (std::size_t n = std::strlen(tokens.QMgrName); n > 0 && tokens.QMgrName[n - 1] == ' ';) {
    tokens.QMgrName[--n] = '\0';
  }
  std::snprintf(tokens.ChannelName, sizeof tokens.ChannelName, "%s", channel.c_str());
  IniFile copy = {};
  copy.TrackModTime = 'N';
  IniInitFile(&parms, settings.path().c_str(), &copy);
  GetLogIniFileParms(LOG_LEVEL_QUIET, &parms, &tokens, &copy, settings.path().c_str(),
                     configDir.c_str());
  IniTermFile(&parms, &copy);
  if (std::strcmp(parms.LogFile, kDeliverable.DefaultLogFile) == 0) return "";
  return parms.LogFile;
}

std::string RedirectedIni(const std::string& content, int logFileLine, const std::string& logPath) {
  const std::string key = LOG_KEY_LOG_FILE.key;
  std::size_t begin = 0;
  for (int line = 1; line < logFileLine && begin != std::string::npos; ++line) {
    begin = content.find('\n', begin);
    if (begin != std::string::npos) ++begin;
  }
  if (logFileLine > 0 && begin != std::string::npos &&
      content.compare(begin, key.size(), key) == 0) {
    // The line reader's first record of the line: up to MYFILE_MAX_RECLEN bytes,
    // ending at the first carriage return. A longer line goes on as records of
    // their own, which keep their bytes and their places: the new record is padded
    // with blanks (which the value loses) to the old one's length.
    std::size_t lineEnd = content.find('\n', begin);
    if (lineEnd == std::string::npos) lineEnd = content.size();
    const std::size_t chunk =
        std::min(lineEnd - begin, static_cast<std::size_t>(MYFILE_MAX_RECLEN));
    std::size_t end = begin;
    while (end < begin + chunk && content[end] != '\r') ++end;
    const std::size_t eq = content.find('=', begin);
    // Without '=' the line gives no value: it becomes the key with the new one.
    std::string record =
        (eq != std::string::npos && eq < end ? content.substr(begin, eq + 1 - begin) : key + " =") +
        " " + logPath;
    if (lineEnd - begin >= static_cast<std::size_t>(MYFILE_MAX_RECLEN) &&
        record.size() < end - begin) {
      record.resize(end - begin, ' ');
    }
    return content.substr(0, begin) + record + content.substr(end);
  }
  std::string ini = content;
  const bool lineEnd = ini.empty() || ini.back() == '\n';
  if (!lineEnd) ini += '\n';
  ini += key + " = " + logPath;
  if (lineEnd) ini += '\n';
  return ini;
}

namespace {

void IgnoreFinding(void*, const ConfigFinding&) {}

// Copies every *.ini file of dir into scratch, talvek.ini with its log redirected
// into scratch (RedirectedIni), and gives in *configuredLog the log file that
// talvek.ini names for qmgr (ExitLogFile), from the one reading of its bytes that
// the copy is made of. *error says why when dir or a file is unreadable.
bool CopyConfiguration(const std::string& dir, const std::string& scratch,
                       const std::string& qmgr, bool* hadIni, std::string* configuredLog,
                       std::string* error) {
  std::vector<std::string> names;
  if (!dryrun::IniFileNames(dir, &names, error)) {
    *error = "cannot read the configuration directory " + dir + ": " + *error;
    return false;
  }

  *hadIni = false;
  std::string ini;
  for (const std::string& name : names) {
    struct stat st;
    std::string path = dir + name;
    const auto cannotRead = [&path, error] {
      *error = "cannot read " + path + ": " + std::strerror(errno);
      return false;
    };
    if (stat(path.c_str(), &st) != 0) {
      // A dangling link is no file to the exit either; one it cannot look at (a link
      // loop) makes it keep the definition as proposed, which no copy can show.
      if (errno == ENOENT || errno == ENOTDIR) continue;
      return cannotRead();
    }
    if (S_ISDIR(st.st_mode)) {
      // Under a per-channel file's name a directory makes the exit keep the
      // definition as proposed rather than read the fallback: the copy keeps it too.
      if (name != kIniFileBaseName && mkdir((scratch + name).c_str(), 0700) != 0) {
        *error = "cannot make the scratch copy of " + name;
        return false;
      }
      continue;
    }
    if (const char* kind = SpecialFileKind(st)) {
      *error = path + " is " + kind + ", not a regular file; nothing is read from it";
      return false;
    }
    std::string content;
    if (!ReadWholeFile(path, &content)) return cannotRead();
    if (name == kIniFileBaseName) {
      // A copy with too many lines for the exit to load would make it log that
      // before it has read the scratch log file's name.
      std::size_t records = 2 + content.size() / MYFILE_MAX_RECLEN;
      for (char c : content) records += c == '\n';
      if (records >= static_cast<std::size_t>(INI_MAX_LINES)) {
        *error = path + " has more lines than the exit loads (" + std::to_string(INI_MAX_LINES) +
                 ")";
        return false;
      }
      LogIniFileParms quiet = {};
      ConfigCheckSettings settings = {};
      IniFile loaded = {};
      loaded.TrackModTime = 'N';
      IniReading reading;
      IniLoadText(&quiet, path.c_str(), content, &loaded, &reading);
      CheckLoadedConfigSettings(&loaded, &reading, path.c_str(), IgnoreFinding, nullptr,
                                &settings);
      *configuredLog = ExitLogFile(&loaded, dir, qmgr);
      IniTermFile(&quiet, &loaded);
      *hadIni = true;
      ini = RedirectedIni(content, settings.logFileLine, scratch + kLogFileBaseName);
      continue;
    }
    if (!WriteNewFile(scratch + name, content)) {
      *error = "cannot write the scratch copy of " + name;
      return false;
    }
  }
  // Without talvek.ini the exit reads no configuration and logs to its built-in
  // default; the copy gets one all the same, which names only the scratch log, so
  // that the exit decides as it would (every switch off) and writes nothing outside.
  if (!*hadIni) ini = RedirectedIni("", 0, scratch + kLogFileBaseName);
  if (!WriteNewFile(scratch + kIniFileBaseName, ini)) {
    *error = std::string("cannot write the scratch copy of ") + kIniFileBaseName;
    return false;
  }
  return true;
}

// Lines as the exit would have written them for the administrator's files: the
// scratch log named as the configured one, the scratch directory as dir.
void ShowAdministratorPaths(std::vector<std::string>* lines, const std::string& scratch,
                            const std::string& dir, const std::string& log) {
  const std::pair<std::string, std::string> swaps[] = {{scratch + kLogFileBaseName, log},
                                                       {scratch, dir}};
  for (std::string& line : *lines) {
    for (const auto& [from, to] : swaps) {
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
  qmsim::ExitSetting* fixed[4] = {&channel.security, &channel.message, &channel.send,
                                  &channel.receive};
  std::vector<qmsim::ExitSetting>* chains[3] = {&channel.message_chain, &channel.send_chain,
                                                &channel.receive_chain};
  for (int k = 0; k < 4; ++k) {
    *fixed[k] = {o.exits[k], o.exitData[k]};
    if (k > 0 && !o.exits[k].empty()) *chains[k - 1] = {{o.exits[k], o.exitData[k]}};
  }
  return channel;
}

// The first entry of each exit list, by the names the report gives them.
constexpr struct {
  qmsim::Chain chain;
  const char* names;
  const char* data;
} kExitListEntries[] = {{qmsim::Chain::kMessage, "MsgExitPtr[0]", "MsgUserDataPtr[0]"},
                        {qmsim::Chain::kSend, "SendExitPtr[0]", "SendUserDataPtr[0]"},
                        {qmsim::Chain::kReceive, "ReceiveExitPtr[0]", "ReceiveUserDataPtr[0]"}};

// Adds the changes the exit made to the first entry of each exit list.
void ListChanges(const qmsim::ExitLists& before, const qmsim::ExitLists& after,
                 std::vector<check::FieldChange>* changes) {
  auto compare = [&](const char* field, const std::string& was, const std::string& is) {
    if (was == is) return;
    changes->push_back({field, check::FieldValueText(was.data(), was.size()),
                        check::FieldValueText(is.data(), is.size())});
  };
  for (const auto& l : kExitListEntries) {
    compare(l.names, before.Name(l.chain, 0), after.Name(l.chain, 0));
    compare(l.data, before.Data(l.chain, 0), after.Data(l.chain, 0));
  }
}

}  // namespace

std::string ChannelFromOptions(const Options& opt, Report* r) {
  if (opt.channel.empty()) return "--channel is required";
  const ChannelKind* kind = DefaultKind();
  if (!opt.type.empty() && (kind = KindByType(opt.type)) == nullptr) {
    return "unknown channel type '" + opt.type + "'";
  }
  MQLONG reason = kind->reason;
  if (!opt.reason.empty()) {
    const ChannelKind* byReason = KindByReason(opt.reason);
    if (byReason == nullptr) return "unknown reason '" + opt.reason + "'";
    reason = byReason->reason;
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

void RunExit(const qmsim::Module& module, const std::string& scratch,
             const std::string& configuredLog, Report* r, MQCD* after,
             qmsim::ExitLists* listsAfter) {
  const Options& opt = *r->opt;
  CallRecorder recorder(scratch);
  qmsim::ExitInstance exit(module, r->cxpVersion,
                           opt.noInit ? qmsim::CallingPattern::kNoInit
                                      : qmsim::CallingPattern::kWithInit);
  r->initLines = recorder.Record([&] { r->initResponse = exit.Init(opt.qmgr); });

  const qmsim::Channel channel = ProposedChannel(opt, r->kind->channelType, r->cdVersion);
  qmsim::ExitLists lists;
  MQCD cd = qmsim::MakeDefinition(channel, &lists);
  const MQCD before = cd;
  const qmsim::ExitLists listsBefore = lists;
  SetField(exit.parms().PartnerName, channel.partner);
  r->defineLines = recorder.Record(
      [&] { r->response = exit.Call(MQXT_CHANNEL_AUTO_DEF_EXIT, r->reason, &cd); });
  // The rule that decided, from the exit's own record of the call.
  const AdmissionDecision decision = exit.decision();
  r->rule = check::DecidingRuleKey(decision, r->reason);
  r->wouldRefuse = (decision.flags & DECISION_WOULD_REFUSE) != 0;
  r->feedback = exit.parms().Feedback;
  r->changes = check::ChangedFields(before, cd, static_cast<std::size_t>(before.StrucLength));
  ListChanges(listsBefore, lists, &r->changes);
  if (after != nullptr) *after = cd;
  if (listsAfter != nullptr) *listsAfter = lists;
  r->termLines = recorder.Record([&] { r->termResponse = exit.Term(); });
  for (std::vector<std::string>* lines : {&r->initLines, &r->defineLines, &r->termLines}) {
    ShowAdministratorPaths(lines, scratch, r->config, configuredLog);
  }
}

std::string PrepareDryRun(const Options& opt, DryRunConfig* cfg) {
  std::string config;
  {
    std::string dirError;
    if (!ConfigDirectory(opt.config, &config, &dirError)) return dirError;
  }
  {
    std::error_code ec;
    fs::path absolute = fs::absolute(config, ec);
    if (!ec) config = absolute.lexically_normal().string();
  }
  cfg->config = WithSlash(config);
  if (!cfg->scratch.Create("talvek-check")) {
    return std::string("cannot create a scratch directory: ") + std::strerror(errno);
  }
  std::string copyError;
  if (!CopyConfiguration(cfg->config, cfg->scratch.path(), opt.qmgr, &cfg->hadIni,
                         &cfg->configuredLog, &copyError)) {
    return copyError;
  }
  return "";
}

bool ListEntryText(const qmsim::ExitLists& lists, const std::string& field, std::string* text) {
  for (const auto& l : kExitListEntries) {
    for (bool data : {false, true}) {
      if (field != (data ? l.data : l.names)) continue;
      const std::string v = data ? lists.Data(l.chain, 0) : lists.Name(l.chain, 0);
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
  if (!problem.empty()) return UsageError(opt.json, problem);
  const ChannelKind* kind = r.kind;
  const MQLONG cdVersion = r.cdVersion;

  // The configuration, copied into the scratch directory.
  DryRunConfig prepared;
  const std::string prepareError = PrepareDryRun(opt, &prepared);
  if (!prepareError.empty()) return Failure(opt.json, prepareError);
  const std::string& config = prepared.config;
  const Scratch& scratch = prepared.scratch;
  const bool hadIni = prepared.hadIni;
  std::string configuredLog = prepared.configuredLog;

  r.config = config;

  const bool defaultLog = configuredLog.empty();
  if (defaultLog) configuredLog = std::string(TALVEK_EXIT_DIR) + kLogFileBaseName;
  if (!opt.remoteUser.empty() && !kind->remoteUser) {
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
  const FileState builtInBefore = StateOf(builtInLog);
  const FileState configuredBefore = StateOf(configuredLog);

  setenv("TALVEK_HOME", scratch.path().c_str(), 1);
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
  if (r.initResponse != MQXCC_OK) {
    r.notes.push_back("the initialisation answered " + ResponseText(r.initResponse));
  }
  std::vector<std::pair<std::string, FileState>> watched = {{builtInLog, builtInBefore}};
  if (configuredLog != builtInLog) watched.push_back({configuredLog, configuredBefore});
  for (const auto& [path, state] : watched) {
    if (!SameState(state, StateOf(path))) {
      r.notes.push_back("warning: " + path +
                        " changed during the dry run (by the exit or another process)");
    }
  }

  if (opt.json) {
    PrintJson(r);
  } else {
    PrintText(r);
  }
  return r.defined() ? kDefined : kRefused;
}

}  // namespace check
