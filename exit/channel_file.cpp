// Finding and loading the per-channel file of an admitted channel: the file of the
// call's reason named after the queue manager, else "talvek", and its values for the
// channel and for all channels ("default").
#include "exit/channel_file.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "common/fixed.hpp"
#include "common/zetcmn.hpp"
#include "common/zetini.hpp"
#include "common/zetio.hpp"
#include "exit/config_check.hpp"
#include "exit/config_keys.hpp"
#include "exit/paths.hpp"
#include "exit/talvek.hpp"

namespace {

constexpr char kUnit[] = "talvek";

static_assert(sizeof(MG::ChlIniFile) == kChlIniFileSize &&
                  sizeof(MG::ChadIniFilePath) == kChadPathSize &&
                  sizeof(MG::QMgrName) == kQMgrNameSize,
              "ChlIniFile holds the directory, a queue manager name and a suffix");

// What a per-channel file that is not missing means, by kind: true for a regular
// file; otherwise an error line, *unknown set, and false.
bool UsableChlIniFile(PathKind kind, MG* block, bool* unknown) {
  const LogIniFileParms* log = block->pLogIniFileParms;
  switch (kind) {
    case PathKind::kRegular:
      return true;
    case PathKind::kUnknown:
      LOG_IF(log, LOG_ERROR, LABEL_ERROR,
             "Per-channel file '%s' cannot be looked at: the definition stays as proposed\n",
             block->ChlIniFile);
      break;
    case PathKind::kOther:
      // A directory, FIFO or device under the file's name stands where the file
      // should be: it is not read, and its absence gives no licence to the fallback.
      LOG_IF(log, LOG_ERROR, LABEL_ERROR,
             "Per-channel file '%s' is not a regular file: the definition stays as proposed\n",
             block->ChlIniFile);
      break;
    case PathKind::kMissing:
      return false;
  }
  *unknown = true;
  return false;
}

// A value of a per-channel file as a lookup gives it, whole: a key line holds at
// most one slot of text, so nothing is cut here.
using WholeValue = char[INI_SLOT_SIZE];

std::string_view ReadWhole(IniFile* ini, const char* section, const char* key, WholeValue& value,
                           MG* block) {
  std::size_t n = IniGetStringFromSection(ini, section, key, "", value, sizeof(value),
                                          block->ChlIniFile, block->pLogIniFileParms);
  return std::string_view(value, n);
}

// Stores value into dest when it fits. A longer value cut to dest would name another
// user, address or exit: it is not used, dest stays empty, the key is marked in
// Unfit and an error line names the file, the key and the field's width.
template <std::size_t N>
void StoreFitting(std::string_view value, const char* key, char (&dest)[N],
                  ChannelExitValues* values, MG* block) {
  if (value.size() < N) {
    CopyText(dest, value);
    return;
  }
  dest[0] = '\0';
  values->Unfit |= ChannelKeyBit(key);
  LOG_IF(block->pLogIniFileParms, LOG_ERROR, LABEL_ERROR,
         "Per-channel file '%s': %s is %d characters long, more than the %d of its field; it "
         "is not used and what it sets stays as proposed\n",
         block->ChlIniFile, key, static_cast<int>(value.size()), static_cast<int>(N - 1));
}

// The value of key for the channel: from its section when it is there with a
// non-empty value, else from the section "default", else empty. The section
// "default" is read only when the channel gives nothing.
template <std::size_t N>
void ChannelOrDefaultValue(IniFile* ini, const char* key, char (&dest)[N],
                           ChannelExitValues* values, MG* block) {
  WholeValue whole;
  std::string_view v = ReadWhole(ini, block->ChannelName, key, whole, block);
  if (v.empty()) v = ReadWhole(ini, kChlDefaultSection, key, whole, block);
  StoreFitting(v, key, dest, values, block);
}

// The channel's Partner patterns, cut at the last ';' that fits the field so that
// a pattern is kept or dropped whole; the dropped ones are named in an error line.
// When none fits, Unfit marks Partner: no partner can match.
void ReadPartner(IniFile* ini, ChannelExitValues* values, MG* block) {
  WholeValue whole;
  std::string_view v = ReadWhole(ini, block->ChannelName, kPartnerKey, whole, block);
  const std::size_t kept = FitPatternList(v, sizeof(values->Partner) - 1);
  CopyText(values->Partner, std::string_view(v.data(), kept));
  if (kept == v.size()) return;
  const std::string_view dropped = DroppedPatterns(v, kept);
  if (kept == 0) values->Unfit |= ChannelKeyBit(kPartnerKey);
  LOG_IF(block->pLogIniFileParms, LOG_ERROR, LABEL_ERROR,
         "Per-channel file '%s': %s is longer than %d characters; the patterns '%.*s' are "
         "dropped%s\n",
         block->ChlIniFile, kPartnerKey, static_cast<int>(sizeof(values->Partner) - 1),
         static_cast<int>(dropped.size()), dropped.data(),
         kept == 0 ? " and no partner name matches" : "");
}

// How the per-channel file that was found loaded.
enum class ChlLoad { kLoaded, kEmpty, kFailed };

// Each per-channel key's Set... switch as a position in kKeyBindings (-1: the key
// is always read), found when the module is built rather than by name at every call.
constexpr auto kChannelKeySwitches = [] {
  std::array<int, kChannelKeyCount> all{};
  for (std::size_t k = 0; k < kChannelKeyCount; ++k) {
    all[k] = kChannelKeys[k].setSwitch != nullptr ? FindIniKey(kChannelKeys[k].setSwitch) : -1;
  }
  return all;
}();

// The per-channel keys the call reads and would act on: Partner always, the others
// under their Set... switch.
unsigned UsedChannelKeys(const MG* block) {
  unsigned used = 0;
  for (std::size_t k = 0; k < kChannelKeyCount; ++k) {
    // 1u << k: the key's ChannelKeyBit.
    const int on = kChannelKeySwitches[k];
    if (on < 0 || SwitchOf(block, kKeyBindings[on]) == 'Y') used |= 1u << k;
  }
  return used;
}

// Loads ChlIniFile into ini, once. A file that exists but cannot be loaded (no read
// permission, a name too long for the engine, a read failing part-way, no memory)
// is kFailed, after one error line with the file and the system's reason: its
// values are unknown, so the definition must stay as proposed. So is a file whose
// marks hide text from its lines (a byte-order mark, NUL bytes, carriage returns
// without a line feed), and one with a line that a lookup of a key the call uses
// would read other than written (cut, without '=', a near miss of the key). A
// file without a kept line (empty, comments only) is kEmpty: it has no values.
ChlLoad LoadChlIniFile(IniFile* ini, MG* block) {
  const LogIniFileParms* log = block->pLogIniFileParms;
  const char* path = block->ChlIniFile;
  int err = ENAMETOOLONG;
  if (std::strlen(path) <= static_cast<std::size_t>(INI_MAX_FILE_NAME)) {
    IniReading reading;
    IniInitFileReading(log, path, ini, &reading);
    err = reading.error;
    if (err == 0) {
      char marks[160];
      DescribeReadingMarks(reading.marks, true, marks);
      int line = 0;
      char why[kUnusableWhySize];
      if (reading.marks == INI_MARK_UTF8_BOM ||
          reading.marks == (INI_MARK_UTF8_BOM | INI_MARK_NO_LINE_END)) {
        LOG_IF(log, LOG_ERROR, LABEL_ERROR,
               "Per-channel file '%s' begins with a UTF-8 byte-order mark, which hides its "
               "first line: the definition stays as proposed\n",
               path);
      } else if (marks[0] != '\0') {
        LOG_IF(log, LOG_ERROR, LABEL_ERROR,
               "Per-channel file '%s' holds %s, which hide text from its lines: the definition "
               "stays as proposed\n",
               path, marks);
      } else if (FindUnusableChannelLine(ini, block->ChannelName, UsedChannelKeys(block), &line,
                                         why)) {
        LOG_IF(log, LOG_ERROR, LABEL_ERROR,
               "Per-channel file '%s' line %d: %s: the definition stays as proposed\n", path,
               line, why);
      } else {
        return ini->pIF != nullptr ? ChlLoad::kLoaded : ChlLoad::kEmpty;
      }
      IniTermFile(log, ini);
      return ChlLoad::kFailed;
    }
  }
  char text[256];
  LOG_IF(log, LOG_ERROR, LABEL_ERROR,
         "Per-channel file '%s' cannot be read (%s): the definition stays as proposed\n", path,
         ErrorText(err, text));
  return ChlLoad::kFailed;
}

}  // namespace

bool FindChlIniFile(PMQCXP parms, MG* block, bool* unknown) {
  const LogIniFileParms* log = block->pLogIniFileParms;
  block->ChlIniFile[0] = '\0';  // an unsupported reason must not reuse an older name
  char lower[sizeof(block->QMgrName)];
  const BaseNameProblem problem = ChannelFileBaseName(block->QMgrName, lower);
  if (problem != BaseNameProblem::kNone) {
    char shown[EscapedSize(sizeof(block->QMgrName) - 1)];
    EscapeText(shown, block->QMgrName);
    LOG_IF(log, LOG_ERROR, LABEL_ERROR,
           "Queue manager name '%s' contains %s: no per-channel file is named after it\n", shown,
           problem == BaseNameProblem::kSlash       ? "'/'"
           : problem == BaseNameProblem::kBackslash ? "a backslash"
                                                    : "a control character");
  } else {
    CreateChlIniFile(lower, parms, block);
    const PathKind kind = ProbeFile(block->ChlIniFile, log);
    if (kind != PathKind::kMissing) return UsableChlIniFile(kind, block, unknown);
  }
  // The fallback is probed as the queue manager's own file: only a file that is
  // surely not there lets the definition go without one.
  CreateChlIniFile(kChlIniFallbackName, parms, block);
  const PathKind kind = ProbeFile(block->ChlIniFile, log);
  return kind != PathKind::kMissing && UsableChlIniFile(kind, block, unknown);
}

void CreateChlIniFile(const char* baseName, PMQCXP parms, MG* block) {
  const LogIniFileParms* log = block->pLogIniFileParms;
  const AutoReasonRow* kind = FindAutoReason(parms->ExitReason);
  if (kind == nullptr) {
    LOG_IF(log, LOG_ERROR, LABEL_ERROR, "Unsupported channel exit reason. ExitReason=[%ld]\n",
           static_cast<long>(parms->ExitReason));
  } else {
    // Fits by the static_assert above: the directory, a base name of at most a
    // queue manager name, and the longest suffix.
    ChannelFilePath(block->ChadIniFilePath, baseName, kind->suffix, block->ChlIniFile);
  }
  LOG_IF(log, LOG_VERBOSE, LABEL_INFO, "ChlIniFile = %s\n", block->ChlIniFile);
}

bool GetAllChlExitValues(ChannelExitValues* values, MG* block) {
  const LogIniFileParms* log = block->pLogIniFileParms;
  IniFile ini = {};
  ini.TrackModTime = 'N';
  const ChlLoad load = LoadChlIniFile(&ini, block);
  if (load == ChlLoad::kFailed) return false;

  if (load == ChlLoad::kLoaded) {
    ReadPartner(&ini, values, block);
    WholeValue whole;
    StoreFitting(ReadWhole(&ini, block->ChannelName, kConNameKey, whole, block), kConNameKey,
                 values->ConName, values, block);
    StoreFitting(ReadWhole(&ini, block->ChannelName, kMCAUserKey, whole, block), kMCAUserKey,
                 values->MCAUser, values, block);
  }
  for (const ExitPairSlots& slot : kExitPairSlots) {
    if (block->*slot.setSwitch != 'Y') continue;
    const ExitPairRow& pair = kExitPairs[slot.pair];
    GetChlExitValues(values->*slot.exitValue, values->*slot.dataValue, pair.exit.key,
                     pair.data.key, block, load == ChlLoad::kLoaded ? &ini : nullptr);
  }
  IniTermFile(log, &ini);

  LOG_IF(log, LOG_VERBOSE, LABEL_INFO, "%s = %s\n", kPartnerKey, values->Partner);
  LOG_IF(log, LOG_VERBOSE, LABEL_INFO, "%s = %s\n", kConNameKey, values->ConName);
  return true;
}

void GetChlExitValues(char (&exitName)[MQ_EXIT_NAME_LENGTH + 1],
                      char (&exitData)[MQ_EXIT_DATA_LENGTH + 1], const char* exitNameKey,
                      const char* exitDataKey, MG* block, IniFile* ini) {
  const LogIniFileParms* log = block->pLogIniFileParms;
  // Without a loaded file there is nothing to read: the values stay empty.
  if (ini != nullptr) {
    ChannelExitValues* values = &block->ChlExitValues;
    ChannelOrDefaultValue(ini, exitNameKey, exitName, values, block);
    ChannelOrDefaultValue(ini, exitDataKey, exitData, values, block);
  }
  LOG_IF(log, LOG_VERBOSE, LABEL_INFO, "%s = %s\n", exitNameKey, exitName);
  LOG_IF(log, LOG_VERBOSE, LABEL_INFO, "%s = %s\n", exitDataKey, exitData);
}
