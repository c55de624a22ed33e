// The exit's configuration: its directory, the keys of talvek.ini read once at
// initialisation into the block, and the settings report.
#include "exit/config.hpp"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/deliverable.hpp"
#include "common/fixed.hpp"
#include "common/zetcmn.hpp"
#include "common/zetini.hpp"
#include "common/zetio.hpp"
#include "common/zetlogini.hpp"
#include "exit/config_check.hpp"
#include "exit/config_keys.hpp"
#include "exit/paths.hpp"
#include "exit/talvek.hpp"

namespace {

constexpr char kUnit[] = "talvek";

// The file name the lookups are given: talvek.ini when its copy is loaded, else ""
// (a reading that found no kept line), so that no lookup reads the file a second
// time: each then gives its default, as the file's lines would.
const char* LookupName(const MG* block, const IniFile* ini) {
  return ini->pIF != nullptr ? block->IniFileName : "";
}

// Reads a switch: 'Y' stays 'Y', anything else becomes 'N'.
char ReadSwitch(MG* block, IniFile* ini, const char* key) {
  char value =
      IniGetChar(ini, key, kSwitchFallback, LookupName(block, ini), block->pLogIniFileParms);
  return value == 'Y' ? 'Y' : kSwitchFallback;
}

// Reads a pattern list whose switch is on; an empty or missing value gives fallback.
// A line longer than a record ends the value inside its last pattern; the list is
// cut at its last ';' so that each pattern is kept whole or dropped whole, though a
// rule whose list is cut refuses without reading it (the configuration check
// marks it, and says so).
void ReadPatternList(MG* block, IniFile* ini, const KeyBinding& list, const char* fallback) {
  char* field = TextOf(block, list);
  const std::size_t length = IniGetString(ini, list.row->name, fallback, field, list.size,
                                          LookupName(block, ini), block->pLogIniFileParms);
  IniLine line;
  if (length == 0 || !IniFindKeyLine(ini, list.row->name, &line) || !line.cut) return;
  field[FitPatternList(std::string_view(field, length), length - 1)] = '\0';
}

// Reads a list of the policy keys, which is only there when its key is: absent it
// stays "". A list of a rule (read under its switch) that is present but empty is
// "*", as the rule's global list; a block list present but empty blocks nothing.
void ReadPolicyList(MG* block, IniFile* ini, const KeyBinding& list) {
  IniLine line;
  if (!IniFindKeyLine(ini, list.row->name, &line)) return;
  block->PresentKeys |= PresentBit(list);
  ReadPatternList(block, ini, list, list.row->readUnder != nullptr ? kMatchEverything : "");
}

// Reads the per-channel directory (when on, UseChadIniFilePath is Y). A value with
// no room left for its final '/' and the per-channel file names after it would name
// other files once cut, so it is refused and the exit's own directory is used, with
// an error line.
void ReadChadIniFilePath(MG* block, IniFile* ini, bool on) {
  // One byte more than the field, so that a value too long for it is seen.
  char value[sizeof(block->ChadIniFilePath) + 1];
  std::size_t length = 0;
  if (on) {
    length = IniGetString(ini, BindingOf("ChadIniFilePath").row->name, block->ExitPath, value,
                          sizeof(value), LookupName(block, ini), block->pLogIniFileParms);
  }
  if (!ChannelFileDirectory(on, std::string_view(value, length), block->ExitPath,
                            block->ChadIniFilePath)) {
    LOG_IF(block->pLogIniFileParms, LOG_ERROR, LABEL_ERROR,
           TALVEK_CHAD_TOO_LONG "using %s\n", BindingOf("ChadIniFilePath").row->name,
           static_cast<int>(kMaxChadIniFilePath), INI_MAX_FILE_NAME, block->ExitPath);
  }
}

// Writes a finding of the configuration check as an error line, at every level.
void LogConfigFinding(void* ctx, const ConfigFinding& finding) {
  if (!CONFIG_FINDING_KINDS[finding.kind].loggedAtInit) return;
  const LogIniFileParms* log = static_cast<const LogIniFileParms*>(ctx);
  if (finding.line > 0) {
    LOG_IF(log, LOG_ERROR, LABEL_ERROR, "Error: %s line %d: %s\n", finding.file, finding.line,
           finding.text);
  } else {
    LOG_IF(log, LOG_ERROR, LABEL_ERROR, "Error: %s %s\n", finding.file, finding.text);
  }
}

void IgnoreFinding(void*, const ConfigFinding&) {}

}  // namespace

void ReportConfigFindings(MG* block, const IniFile* ini, const IniReading* reading) {
  // No file name: TALVEK_HOME was refused, and its error line already says that no
  // configuration is read.
  if (block->IniFileName[0] == '\0') return;
  CheckLoadedConfig(ini, reading, block->IniFileName, LogConfigFinding,
                    const_cast<LogIniFileParms*>(block->pLogIniFileParms), nullptr);
}

int CheckForTALVEKHome(MG* block) {
  static_assert(sizeof(block->ExitPath) == kExitPathSize &&
                sizeof(block->IniFileName) == kIniFileNameSize);
  const HomeDirectory home = ExitDirectoryFromHome(std::getenv(kHomeVariable), block->ExitPath);
  if (home == HomeDirectory::kUnset) return EXIT_OK;
  if (home == HomeDirectory::kTooLong) {
    // Cutting the value would name another directory: read no configuration at
    // all, so that every automatic definition is refused until it is mended.
    LOG_IF(block->pLogIniFileParms, LOG_ERROR, LABEL_ERROR,
           TALVEK_HOME_TOO_LONG "; no configuration is read\n",
           static_cast<int>(sizeof(block->ExitPath) - 1));
    block->ExitPath[0] = '\0';
    block->IniFileName[0] = '\0';
    return EXIT_OK;
  }
  ConfigFilePath(block->ExitPath, block->IniFileName);
  return EXIT_OK;
}

int GetIniFileParms(MG* block, IniFile* ini, IniReading* reading) {
  static_assert(LOG_TOKEN_MAX_CHANNEL_NAME == MQ_CHANNEL_NAME_LENGTH &&
                    LOG_TOKEN_MAX_QMGR_NAME == MQ_Q_MGR_NAME_LENGTH,
                "the log file's tokens hold the channel's and the queue manager's names");
  LogFileTokens tokens = {};
  CopyText(tokens.ChannelName, block->ChannelName);
  CopyText(tokens.QMgrName, block->QMgrName);

  // The one reading of the file: every lookup and every finding below is made on
  // its copy.
  ini->TrackModTime = 'N';
  IniInitFileReading(block->pLogIniFileParms, block->IniFileName, ini, reading);
  // A file that cannot be read leaves every switch N: every automatic definition is
  // refused, and the findings say why.
  if (reading->error != 0) return EXIT_OK;

  GetLogIniFileParms(LOG_LEVEL_NORMAL, block->pLogIniFileParms, &tokens, ini,
                     LookupName(block, ini), block->ExitPath);

  for (const KeyBinding& key : kKeyBindings) {
    const bool on = key.row->readUnder == nullptr || SwitchNamed(block, key.row->readUnder) == 'Y';
    switch (key.row->kind) {
      case KEY_SWITCH:
        SwitchOf(block, key) = ReadSwitch(block, ini, key.row->name);
        break;
      case KEY_DIRECTORY:
        // Off, the per-channel files lie in the exit's own directory.
        ReadChadIniFilePath(block, ini, on);
        break;
      case KEY_PATTERN_LIST:
        if (!on) break;
        if ((key.row->flags & KEY_SHOWN_SET) != 0) {
          ReadPolicyList(block, ini, key);
        } else {
          ReadPatternList(block, ini, key, kMatchEverything);
        }
        break;
    }
  }

  // What cannot be read as written refuses: a rule's list, or the whole file.
  ConfigCheckSettings settings = {};
  CheckLoadedConfig(ini, reading, block->IniFileName, IgnoreFinding, nullptr, &settings);
  block->UnreadableKeys = settings.unreadableRules;
  // A partner rule switch that cannot be read as written refuses a mismatch.
  if (settings.refusePartnerMismatch == 'Y') block->RefusePartnerMismatch = 'Y';
  if (settings.unusable) {
    for (const KeyBinding& key : kKeyBindings) {
      if ((key.row->flags & KEY_ADMISSION) != 0) SwitchOf(block, key) = kSwitchFallback;
    }
    block->AuditOnly = kSwitchFallback;
  }
  return EXIT_OK;
}

void PrintIniFileParms(MG* block) {
  const LogIniFileParms* log = block->pLogIniFileParms;
  if (log->LogMode <= LOG_VERBOSE) return;
  LOG_IF(log, LOG_VERBOSE, LABEL_INFO, "%s version %s (%s) {%s}\n", "TALVEK", EYECATCHER_Version,
         kDeliverable.PlatformLabel, EYECATCHER_Datestamp);
  LOG_IF(log, LOG_VERBOSE, LABEL_INFO, "ExitPath = %s\n", block->ExitPath);
  LOG_IF(log, LOG_VERBOSE, LABEL_INFO, "IniFile = %s\n", block->IniFileName);
  PrintLogIniFileParms(log);
  // Every key as the exit works with it, the override switches last; a key read
  // under a switch that is off is not shown (the per-channel directory always is).
  for (bool overrides : {false, true}) {
    for (const KeyBinding& key : kKeyBindings) {
      if (((key.row->flags & KEY_OVERRIDE) != 0) != overrides) continue;
      if (key.row->readUnder != nullptr && (key.row->flags & KEY_SHOWN_OFF) == 0 &&
          SwitchNamed(block, key.row->readUnder) != 'Y') {
        continue;
      }
      // The policy keys only when set: a configuration without them reports none of
      // their lines.
      if ((key.row->flags & KEY_SHOWN_SET) != 0 &&
          (key.row->kind == KEY_SWITCH ? SwitchOf(block, key) != 'Y'
                                       : TextOf(block, key)[0] == '\0')) {
        continue;
      }
      if (key.row->kind == KEY_SWITCH) {
        LOG_IF(log, LOG_VERBOSE, LABEL_INFO, "%s = %c\n", key.row->name, SwitchOf(block, key));
      } else {
        LOG_IF(log, LOG_VERBOSE, LABEL_INFO, "%s = %s\n", key.row->name, TextOf(block, key));
      }
    }
  }
}
