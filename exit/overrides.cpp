// The channel-definition overrides of an admitted channel: the per-channel file's
// values (exit/channel_file.hpp), the partner check, and the switched-on fields
// written blank-padded into the MQCD.
#include "exit/overrides.hpp"

#include <cstddef>
#include <cstring>

#include "common/fixed.hpp"
#include "common/zetcmn.hpp"
#include "common/zetio.hpp"
#include "exit/channel_file.hpp"
#include "exit/schema.hpp"
#include "exit/talvek.hpp"

namespace {

constexpr char kUnit[] = "talvek";

template <std::size_t M>
void UpdateField(MQCHAR (&field)[M], const char* value, const char* label, MG* block) {
  UpdateChlDef(field, value, static_cast<int>(M), label, block);
}

// Writes the first entry of an exit list whose entries are width bytes wide; a
// width out of range writes nothing and says so.
void UpdateListEntry(MQPTR entry, MQLONG width, const char* widthName, const char* value,
                     const char* label, MG* block) {
  if (entry == nullptr) return;
  if (!IsExitListEntryWidth(width)) {
    LOG_IF(block->pLogIniFileParms, LOG_ERROR, LABEL_ERROR,
           "%s list entry not written: %s=%ld is outside 1..%ld\n", label, widthName,
           static_cast<long>(width), static_cast<long>(kMaxExitListEntryWidth));
    return;
  }
  UpdateChlDef(static_cast<char*>(entry), value, static_cast<int>(width), label, block);
}

// True when value would be cut in the list entry that UpdateListEntry writes.
bool CutInListEntry(MQPTR entry, MQLONG width, const char* value) {
  return entry != nullptr && IsExitListEntryWidth(width) &&
         std::strlen(value) > static_cast<std::size_t>(width);
}

// 0 when the overrides may be written: no partner patterns, or the partner name
// matches one of them.
int CheckPartner(MG* block) {
  const LogIniFileParms* log = block->pLogIniFileParms;
  const ChannelExitValues& v = block->ChlExitValues;
  if (v.Partner[0] == '\0' && (v.Unfit & ChannelKeyBit(kPartnerKey)) == 0) {
    LOG_IF(log, LOG_VERBOSE, LABEL_INFO, "Skipping partner name checking.\n");
    return EXIT_OK;
  }
  if (v.Partner[0] != '\0' &&
      FilterStringAgainstPattern(block->PartnerName, v.Partner, "Partner Name", log) == 0) {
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
  if (block->SetMCAUser == 'Y' && hasVersion2Fields &&
      (v.Unfit & ChannelKeyBit(kMCAUserKey)) == 0) {
    if (v.MCAUser[0] != '\0') {
      UpdateField(definition->MCAUserIdentifier, v.MCAUser, "MCAUser", block);
    } else {
      LOG_IF(log, LOG_VERBOSE, LABEL_INFO,
             "MCAUser is empty: MCAUserIdentifier stays as proposed\n");
    }
  }

  // The exit lists exist from version 4 on; older definitions end before them.
  const bool hasExitLists = definition->Version >= kExitListVersion;
  for (const ExitPairSlots& slot : kExitPairSlots) {
    const ExitPairRow& o = kExitPairs[slot.pair];
    if (block->*slot.setSwitch != 'Y') continue;
    // An exit and its data are one setting: neither is written when one did not fit.
    if ((v.Unfit & (ChannelKeyBit(o.exit.key) | ChannelKeyBit(o.data.key))) != 0) continue;
    const char* exitValue = v.*slot.exitValue;
    const char* dataValue = v.*slot.dataValue;
    if (!o.blanksWhenEmpty && exitValue[0] == '\0') {
      LOG_IF(log, LOG_VERBOSE, LABEL_INFO, "%s is empty: %s and %s stay as proposed\n",
             o.exit.key, o.exit.field.name, o.data.field.name);
      continue;
    }
    const bool listed = hasExitLists && HasExitList(o);
    // Entries narrower than the values would cut the exit into another name: the
    // exit and its data stay as proposed, in the fixed fields as in the lists.
    if (listed && (CutInListEntry(definition->*o.exit.list.member,
                                  definition->*o.exit.entryWidth.member, exitValue) ||
                   CutInListEntry(definition->*o.data.list.member,
                                  definition->*o.data.entryWidth.member, dataValue))) {
      LOG_IF(log, LOG_ERROR, LABEL_ERROR,
             "%s and %s (%d and %d characters) do not fit the exit lists' entries "
             "(%s=%ld, %s=%ld): both stay as proposed\n",
             o.exit.key, o.data.key, static_cast<int>(std::strlen(exitValue)),
             static_cast<int>(std::strlen(dataValue)), o.exit.entryWidth.name,
             static_cast<long>(definition->*o.exit.entryWidth.member), o.data.entryWidth.name,
             static_cast<long>(definition->*o.data.entryWidth.member));
      continue;
    }
    const struct {
      const ExitHalf& half;
      const char* value;
    } halves[] = {{o.exit, exitValue}, {o.data, dataValue}};
    for (const auto& [half, value] : halves) {
      UpdateChlDef(reinterpret_cast<char*>(definition) + half.field.offset, value,
                   static_cast<int>(half.field.size), half.key, block);
    }
    if (!listed) continue;
    for (const auto& [half, value] : halves) {
      UpdateListEntry(definition->*half.list.member, definition->*half.entryWidth.member,
                      half.entryWidth.name, value, half.key, block);
    }
  }
}

}  // namespace

int ProcessChad(PMQCXP parms, PMQCD definition, MG* block, OverrideRecord* record) {
  LOG_IF(block->pLogIniFileParms, LOG_DEBUG, LABEL_INFO, "ProcessChad()\n");
  std::memset(&block->ChlExitValues, 0, sizeof(block->ChlExitValues));
  // With RefusePartnerMismatch = Y a partner that fails the check refuses the
  // channel; so does a file that exists but cannot be read, whose patterns are then
  // unknown (as one that cannot be looked at). Without a file there are no patterns
  // to fail.
  const int mismatch = block->RefusePartnerMismatch == 'Y' ? EXIT_INVALID : EXIT_OK;
  bool unknown = false;
  if (!FindChlIniFile(parms, block, &unknown)) return unknown ? mismatch : EXIT_OK;
  if (!GetAllChlExitValues(&block->ChlExitValues, block)) return mismatch;
  if (CheckPartner(block) != EXIT_OK) return mismatch;
  if (record != nullptr) {
    TakeDefinitionFields(*definition, &record->proposed);
    record->taken = true;
  }
  WriteOverrides(definition, block);
  return EXIT_OK;
}
void UpdateChlDef(char* field, const char* value, int width, const char* label, MG* block) {
  if (width <= 0) return;
  SetFieldBytes(field, static_cast<std::size_t>(width), value);
  LOG_IF(block->pLogIniFileParms, LOG_VERBOSE, LABEL_INFO, "Setting %s = %s\n", label, value);
}
