// The exit's policy through the exit's own code (see exit_policy.hpp).
#include "tools/exit_policy.hpp"

#include <cerrno>
#include <cstring>

#include "common/fixed.hpp"
#include "common/zetio.hpp"
#include "exit/admission.hpp"
#include "exit/config.hpp"
#include "exit/config_check.hpp"
#include "exit/config_keys.hpp"
#include "exit/paths.hpp"
#include "exit/talvek.hpp"
#include "tools/check_report.hpp"
#include "tools/dryrun.hpp"
#include "tools/qmsim.hpp"

// The exit's configuration code names the module's build date in its settings
// report; talvek-check links that code and so names its own.
const char EYECATCHER_Datestamp[] = __DATE__;

namespace check {

namespace {

void CollectUnreadable(void* ctx, const ConfigFinding& finding) {
  if (finding.kind == CONFIG_FILE_UNREADABLE && finding.line == 0) {
    *static_cast<std::string*>(ctx) = finding.text;
  }
}

}  // namespace

ExitPolicy::ExitPolicy() = default;
ExitPolicy::~ExitPolicy() = default;

bool ExitPolicy::Read(const std::string& dir, const std::string& qmgr, std::string* error) {
  iniPath_ = dir + kIniFileBaseName;
  qmgr_ = qmgr;
  // The file is read once; the lines each key came from are the configuration
  // check's, on that reading, and the exit below reads a copy of the same bytes.
  std::string content;
  if (!dryrun::ReadWholeFile(iniPath_, &content)) {
    *error = iniPath_ + " cannot be read: " + std::strerror(errno);
    return false;
  }
  LogIniFileParms quiet = {};
  ConfigCheckSettings settings = {};
  std::string unreadable;
  IniFile loaded = {};
  loaded.TrackModTime = 'N';
  IniReading reading = {};
  IniLoadText(&quiet, iniPath_.c_str(), content, &loaded, &reading);
  CheckLoadedConfigSettings(&loaded, &reading, iniPath_.c_str(), CollectUnreadable, &unreadable,
                            &settings);
  IniTermFile(&quiet, &loaded);
  if (!unreadable.empty()) {
    *error = iniPath_ + " " + unreadable;
    return false;
  }
  std::memcpy(lines_, settings.keyLines, sizeof lines_);

  // The exit reads a copy whose LogFile names a log in a scratch directory, so that
  // what its reading logs stays there; every other line keeps its number.
  dryrun::Scratch scratch;
  if (!scratch.Create("talvek-check")) {
    *error = std::string("cannot create a scratch directory: ") + std::strerror(errno);
    return false;
  }
  const std::string copy = scratch.path() + kIniFileBaseName;
  if (!dryrun::WriteNewFile(copy, dryrun::RedirectedIni(content, settings.logFileLine,
                                                        dryrun::ScratchLog(scratch.path())))) {
    *error = "cannot write the scratch copy of " + iniPath_;
    return false;
  }

  block_.reset(new MG());
  MG* block = block_.get();
  std::memcpy(block->EyeCatcher, kEyeCatcher, kEyeCatcherLength);
  block->pLogIniFileParms = &block->LogParms;
  SetDefaultLogIniFileParms(&block->LogParms, LOG_LEVEL_NORMAL, 16);
  if (dir.size() >= sizeof block->ExitPath || copy.size() >= sizeof block->IniFileName) {
    *error = "the directory " + dir + " is longer than the exit's directory can be";
    return false;
  }
  // The per-channel files lie beside the administrator's talvek.ini (unless it names
  // another directory), not beside the copy.
  CopyText(block->ExitPath, dir.c_str());
  CopyText(block->IniFileName, copy.c_str());
  CopyText(block->QMgrName, qmgr.c_str());
  IniFile ini = {};
  IniReading exitReading = {};
  GetIniFileParms(block, &ini, &exitReading);
  IniTermFile(&quiet, &ini);
  // From here on the block decides without writing a line anywhere (and its log
  // file, in the scratch directory that is about to go, is none).
  block->LogParms.LogMode = 0;
  CopyText(block->LogParms.LogFile, "/dev/null");
  return true;
}

PolicyValue ExitPolicy::Value(const char* name) const {
  PolicyValue v;
  const int i = FindIniKey(name);
  if (i < 0 || block_ == nullptr) return v;
  const KeyBinding& key = kKeyBindings[i];
  v.key = key.row->name;
  v.line = lines_[i];
  v.text = key.row->kind == KEY_SWITCH ? std::string(1, SwitchOf(block_.get(), key))
                                       : std::string(TextOf(block_.get(), key));
  return v;
}

bool ExitPolicy::Present(const char* name) const {
  const int i = FindIniKey(name);
  if (i < 0) return false;
  // A policy list is there when the exit found its key line.
  return lines_[i] != 0 ||
         (block_ != nullptr && (block_->PresentKeys & PresentBit(kKeyBindings[i])) != 0);
}

bool ExitPolicy::Unreadable(const char* name) const {
  const int i = FindIniKey(name);
  return i >= 0 && block_ != nullptr &&
         (block_->UnreadableKeys & PresentBit(kKeyBindings[i])) != 0;
}

ExitAnswer ExitPolicy::Decide(const AutoReasonRow& type, const std::string& name,
                              const std::string& address) const {
  qmsim::Channel channel;
  channel.name = name;
  channel.type = type.channelType;
  channel.qmgr = qmgr_;
  channel.conname = address;
  MQCD definition = qmsim::MakeDefinition(channel);
  MQCXP parms = {};
  parms.Version = MQCXP_CURRENT_VERSION;
  parms.ExitId = MQXT_CHANNEL_AUTO_DEF_EXIT;
  parms.ExitReason = type.reason;
  SetField(parms.PartnerName, "");
  const AdmissionDecision decision = ProcessAutoDefinition(&parms, &definition, block_.get());
  ExitAnswer answer;
  answer.admitted = parms.ExitResponse == MQXCC_OK;
  answer.wouldRefuse = (decision.flags & DECISION_WOULD_REFUSE) != 0;
  answer.rule = DecidingRuleKey(decision, type.reason);
  return answer;
}

}  // namespace check
