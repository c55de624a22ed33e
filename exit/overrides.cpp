// The channel-definition overrides of an admitted channel: the per-channel file of
// the call's reason, its values for the channel and for all channels ("default"),
// the partner check, and the switched-on fields written blank-padded into the MQCD.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/fixed.hpp"
#include "common/zetcmn.hpp"
#include "common/zetini.hpp"
#include "common/zetio.hpp"
#include "exit/config_keys.hpp"
#include "exit/talvek.hpp"

namespace {

constexpr char kUnit[] = "talvek";

constexpr bool SuffixesFit() {
  for (const ChlIniFileKind& k : kChlIniFiles) {
    if (std::char_traits<char>::length(k.suffix) > kLongestChlSuffix) return false;
  }
  return true;
}
static_assert(SuffixesFit(), "ChlIniFile has room for the longest suffix only");
static_assert(sizeof(MG::ChlIniFile) ==
                  sizeof(MG::ChadIniFilePath) - 1 + sizeof(MG::QMgrName) - 1 +
                      kLongestChlSuffix + 1,
              "ChlIniFile holds the directory, a queue manager name and a suffix");

// Widest exit-list entry the exit writes. The queue manager says how wide the
// entries of its lists are (ExitNameLength, ExitDataLength); an exit name is at
// most 128 characters on every platform and its data 32, so a width beyond this
// bound, or one of 0 or less, is not a width of a real list: such an entry is left
// alone rather than written over memory the definition may not have.
constexpr MQLONG kMaxExitListEntryWidth = 1024;

// One exit override: its switch, its keys (which are also the labels of its log
// lines), where its values land, and the MQCD fields and lists it writes.
struct ExitOverride {
  char MG::*setSwitch;
  const char* exitKey;
  const char* dataKey;
  char (ChannelExitValues::*exitValue)[129];
  char (ChannelExitValues::*dataValue)[33];
  MQCHAR (MQCD::*exitField)[MQ_EXIT_NAME_LENGTH];
  MQCHAR (MQCD::*dataField)[MQ_EXIT_DATA_LENGTH];
  MQPTR MQCD::*exitList;  // first entry written in an MQCD above version 3; may be null
  MQPTR MQCD::*dataList;
  // Null when an empty exit name blanks the exit and its data. Otherwise the line
  // (level V) that says the exit and its data stay as proposed: removing an access
  // control is never what an empty value means.
  const char* keptWhenEmpty;
};

// In the order they are read and written.
constexpr ExitOverride kExitOverrides[] = {
    {&MG::SetSecurityExit, kScyExitKey, kScyDataKey, &ChannelExitValues::ScyExit,
     &ChannelExitValues::ScyData, &MQCD::SecurityExit, &MQCD::SecurityUserData, nullptr,
     nullptr, "ScyExit is empty: SecurityExit and SecurityUserData stay as proposed\n"},
    {&MG::SetMessageExit, kMsgExitKey, kMsgDataKey, &ChannelExitValues::MsgExit,
     &ChannelExitValues::MsgData, &MQCD::MsgExit, &MQCD::MsgUserData, &MQCD::MsgExitPtr,
     &MQCD::MsgUserDataPtr, nullptr},
    {&MG::SetSendExit, kSendExitKey, kSendDataKey, &ChannelExitValues::SendExit,
     &ChannelExitValues::SendData, &MQCD::SendExit, &MQCD::SendUserData, &MQCD::SendExitPtr,
     &MQCD::SendUserDataPtr, nullptr},
    {&MG::SetReceiveExit, kRcvExitKey, kRcvDataKey, &ChannelExitValues::RcvExit,
     &ChannelExitValues::RcvData, &MQCD::ReceiveExit, &MQCD::ReceiveUserData,
     &MQCD::ReceiveExitPtr, &MQCD::ReceiveUserDataPtr, nullptr},
};

// The configuration check knows the per-channel keys from kChannelFileKeys: every
// exit pair written here must stand there as a key also read from "default", under
// the switch that writes it here.
constexpr bool KnownToTheCheck(const char* key, char MG::*setSwitch) {
  for (const ChannelFileKey& k : kChannelFileKeys) {
    if (std::string_view(k.key) == key) return k.inDefault && k.setSwitch == setSwitch;
  }
  return false;
}
constexpr bool ExitKeysKnownToTheCheck() {
  for (const ExitOverride& o : kExitOverrides) {
    if (!KnownToTheCheck(o.exitKey, o.setSwitch) || !KnownToTheCheck(o.dataKey, o.setSwitch)) {
      return false;
    }
  }
  return true;
}
static_assert(ExitKeysKnownToTheCheck());

template <std::size_t M>
void UpdateField(MQCHAR (&field)[M], const char* value, const char* label, MG* block) {
  UpdateChlDef(field, value, static_cast<int>(M), label, block);
}

// Writes the first entry of an exit list whose entries are width bytes wide; a
// width out of range writes nothing and says so.
void UpdateListEntry(MQPTR entry, MQLONG width, const char* widthName, const char* value,
                     const char* label, MG* block) {
  if (entry == nullptr) return;
  if (width <= 0 || width > kMaxExitListEntryWidth) {
    LOG_IF(block->pLogIniFileParms, LOG_ERROR, LABEL_ERROR,
           "%s list entry not written: %s=%ld is outside 1..%ld\n", label, widthName,
           static_cast<long>(width), static_cast<long>(kMaxExitListEntryWidth));
    return;
  }
  UpdateChlDef(static_cast<char*>(entry), value, static_cast<int>(width), label, block);
}

// The queue manager name in C-locale lower case.
void LowerCaseCopy(char (&dst)[sizeof(MG::QMgrName)], const char* src) {
  std::size_t n = 0;
  for (; n < sizeof(dst) - 1 && src[n] != '\0'; ++n) {
    char c = src[n];
    dst[n] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  dst[n] = '\0';
}

// Finds the per-channel file of the call: named after the queue manager, else
// "talvek". A queue manager name is outside input (a cluster channel brings another
// queue manager's): one holding '/' would name a file outside ChadIniFilePath, and
// one holding a control byte would carry it into every line that names the file,
// so neither is used for a file name. True when ChlIniFile names an existing file.
// The fallback is tried only when the first file is surely not there: one that
// could not be looked at may exist, and its values are not another file's to give.
bool FindChlIniFile(PMQCXP parms, MG* block) {
  const LogIniFileParms* log = block->pLogIniFileParms;
  block->ChlIniFile[0] = '\0';  // an unsupported reason must not reuse an older name
  char lower[sizeof(block->QMgrName)];
  LowerCaseCopy(lower, block->QMgrName);
  const bool slash = std::strchr(lower, '/') != nullptr;
  if (slash || HasControlByte(lower)) {
    char shown[EscapedSize(sizeof(block->QMgrName) - 1)];
    EscapeText(shown, block->QMgrName);
    LOG_IF(log, LOG_ERROR, LABEL_ERROR,
           "Queue manager name '%s' contains %s: no per-channel file is named after it\n", shown,
           slash ? "'/'" : "a control character");
  } else {
    CreateChlIniFile(lower, parms, block);
    switch (ProbeFile(block->ChlIniFile, log)) {
      case PathKind::kRegular:
        return true;
      case PathKind::kUnknown:
        LOG_IF(log, LOG_ERROR, LABEL_ERROR,
               "Per-channel file '%s' cannot be looked at: the definition stays as proposed\n",
               block->ChlIniFile);
        return false;
      default:
        break;
    }
  }
  CreateChlIniFile(kChlIniFallbackName, parms, block);
  return FileExist(block->ChlIniFile, log) == MYFILE_OK;
}

// The value of key for the channel: from its section when it is there with a
// non-empty value, else from the section "default", else empty; cut to the
// destination. The section "default" is read only when the channel gives nothing.
template <std::size_t N>
void ChannelOrDefaultValue(IniFile* ini, const char* key, char (&dest)[N], MG* block) {
  const LogIniFileParms* log = block->pLogIniFileParms;
  if (IniGetStringFromSection(ini, block->ChannelName, key, "", dest, sizeof(dest),
                              block->ChlIniFile, log) == 0) {
    IniGetStringFromSection(ini, kChlDefaultSection, key, "", dest, sizeof(dest), block->ChlIniFile, log);
  }
}

// 0 when the overrides may be written: no partner patterns, or the partner name
// matches one of them.
int CheckPartner(MG* block) {
  const LogIniFileParms* log = block->pLogIniFileParms;
  const ChannelExitValues& v = block->ChlExitValues;
  if (v.Partner[0] == '\0') {
    LOG_IF(log, LOG_VERBOSE, LABEL_INFO, "Skipping partner name checking.\n");
    return EXIT_OK;
  }
  if (FilterStringAgainstPattern(block->PartnerName, v.Partner, "Partner Name", log) == 0) {
    LOG_IF(log, LOG_VERBOSE, LABEL_INFO, "Partner name does match.\n");
    return EXIT_OK;
  }
  char shown[EscapedSize(sizeof(block->PartnerName) - 1)];
  EscapeText(shown, block->PartnerName);
  LOG_IF(log, LOG_ERROR, LABEL_ERROR,
         "Partner name does not match. Incoming PartnerName = %s\n", shown);
  return EXIT_INVALID;
}

void WriteOverrides(PMQCD definition, MG* block) {
  const LogIniFileParms* log = block->pLogIniFileParms;
  const ChannelExitValues& v = block->ChlExitValues;
  // ConnectionName and MCAUserIdentifier are not part of a version 1 definition.
  const bool hasVersion2Fields = definition->Version >= MQCD_VERSION_2;

  // An empty connection name or MCA user keeps what the definition was proposed
  // with: the queue manager's template is the safer value, never a blank.
  if (block->SetConnectionName == 'Y' && v.ConName[0] != '\0' && hasVersion2Fields) {
    UpdateField(definition->ConnectionName, v.ConName, "ConName", block);
  }
  if (block->SetMCAUser == 'Y' && hasVersion2Fields) {
    if (v.MCAUser[0] != '\0') {
      UpdateField(definition->MCAUserIdentifier, v.MCAUser, "MCAUser", block);
    } else {
      LOG_IF(log, LOG_VERBOSE, LABEL_INFO,
             "MCAUser is empty: MCAUserIdentifier stays as proposed\n");
    }
  }

  // The exit lists exist from version 4 on; older definitions end before them.
  const bool hasExitLists = definition->Version >= MQCD_VERSION_4;
  for (const ExitOverride& o : kExitOverrides) {
    if (block->*o.setSwitch != 'Y') continue;
    const char* exitValue = v.*o.exitValue;
    const char* dataValue = v.*o.dataValue;
    if (o.keptWhenEmpty != nullptr && exitValue[0] == '\0') {
      LOG_IF(log, LOG_VERBOSE, LABEL_INFO, "%s", o.keptWhenEmpty);
      continue;
    }
    UpdateField(definition->*o.exitField, exitValue, o.exitKey, block);
    UpdateField(definition->*o.dataField, dataValue, o.dataKey, block);
    if (hasExitLists && o.exitList != nullptr) {
      UpdateListEntry(definition->*o.exitList, definition->ExitNameLength, "ExitNameLength",
                      exitValue, o.exitKey, block);
      UpdateListEntry(definition->*o.dataList, definition->ExitDataLength, "ExitDataLength",
                      dataValue, o.dataKey, block);
    }
  }
}

}  // namespace

int ProcessChad(PMQCXP parms, PMQCD definition, MG* block) {
  LOG_IF(block->pLogIniFileParms, LOG_DEBUG, LABEL_INFO, "ProcessChad()\n");
  std::memset(&block->ChlExitValues, 0, sizeof(block->ChlExitValues));
  if (!FindChlIniFile(parms, block)) return EXIT_OK;
  GetAllChlExitValues(&block->ChlExitValues, block);
  if (CheckPartner(block) != EXIT_OK) return EXIT_OK;
  WriteOverrides(definition, block);
  return EXIT_OK;
}

void CreateChlIniFile(const char* baseName, PMQCXP parms, MG* block) {
  const LogIniFileParms* log = block->pLogIniFileParms;
  const ChlIniFileKind* kind = nullptr;
  for (const ChlIniFileKind& k : kChlIniFiles) {
    if (k.reason == parms->ExitReason) kind = &k;
  }
  if (kind == nullptr) {
    LOG_IF(log, LOG_ERROR, LABEL_ERROR, "Unsupported channel exit reason. ExitReason=[%ld]\n",
           static_cast<long>(parms->ExitReason));
  } else {
    // Fits by the static_assert above: the directory, a base name of at most a
    // queue manager name, and the longest suffix.
    std::snprintf(block->ChlIniFile, sizeof(block->ChlIniFile), "%s%s%s",
                  block->ChadIniFilePath, baseName, kind->suffix);
  }
  LOG_IF(log, LOG_VERBOSE, LABEL_INFO, "ChlIniFile = %s\n", block->ChlIniFile);
}

void GetAllChlExitValues(ChannelExitValues* values, MG* block) {
  const LogIniFileParms* log = block->pLogIniFileParms;
  IniFile ini = {};
  ini.TrackModTime = 'N';
  IniInitFile(log, block->ChlIniFile, &ini);

  IniGetStringFromSection(&ini, block->ChannelName, kPartnerKey, "", values->Partner,
                          sizeof(values->Partner), block->ChlIniFile, log);
  IniGetStringFromSection(&ini, block->ChannelName, kConNameKey, "", values->ConName,
                          sizeof(values->ConName), block->ChlIniFile, log);
  IniGetStringFromSection(&ini, block->ChannelName, kMCAUserKey, "", values->MCAUser,
                          sizeof(values->MCAUser), block->ChlIniFile, log);
  for (const ExitOverride& o : kExitOverrides) {
    if (block->*o.setSwitch != 'Y') continue;
    GetChlExitValues(values->*o.exitValue, values->*o.dataValue, o.exitKey, o.dataKey, block,
                     &ini);
  }
  IniTermFile(log, &ini);

  LOG_IF(log, LOG_VERBOSE, LABEL_INFO, "%s = %s\n", kPartnerKey, values->Partner);
  LOG_IF(log, LOG_VERBOSE, LABEL_INFO, "%s = %s\n", kConNameKey, values->ConName);
}

void GetChlExitValues(char (&exitName)[129], char (&exitData)[33], const char* exitNameKey,
                      const char* exitDataKey, MG* block, IniFile* ini) {
  const LogIniFileParms* log = block->pLogIniFileParms;
  ChannelOrDefaultValue(ini, exitNameKey, exitName, block);
  ChannelOrDefaultValue(ini, exitDataKey, exitData, block);
  LOG_IF(log, LOG_VERBOSE, LABEL_INFO, "%s = %s\n", exitNameKey, exitName);
  LOG_IF(log, LOG_VERBOSE, LABEL_INFO, "%s = %s\n", exitDataKey, exitData);
}

void UpdateChlDef(char* field, const char* value, int width, const char* label, MG* block) {
  if (width <= 0) return;
  SetFieldBytes(field, static_cast<std::size_t>(width), value);
  LOG_IF(block->pLogIniFileParms, LOG_VERBOSE, LABEL_INFO, "Setting %s = %s\n", label, value);
}
