// The per-channel file of an admitted channel: finding it (named after the queue
// manager, else "talvek") and loading the channel's values from it into the block's
// ChlExitValues. Applying the values to the definition is exit/overrides.hpp's.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "common/zetini.hpp"
#include "exit/config_keys.hpp"
#include "exit/schema.hpp"
#include "exit/talvek.hpp"
#include "mq/mqi.hpp"

// Where an exit pair of kExitPairs lands in the block: the switch that writes it and
// the two values read for it.
struct ExitPairSlots {
  std::size_t pair;  // its row of kExitPairs
  char MG::*setSwitch;
  char (ChannelExitValues::*exitValue)[MQ_EXIT_NAME_LENGTH + 1];
  char (ChannelExitValues::*dataValue)[MQ_EXIT_DATA_LENGTH + 1];
};
// The row of the exit pair whose keys are exitKey and dataKey; -1 for none.
constexpr int ExitPairOfKeys(std::string_view exitKey, std::string_view dataKey) {
  const int i = FindExitPair(exitKey);
  return i >= 0 && exitKey == kExitPairs[i].exit.key && dataKey == kExitPairs[i].data.key ? i
                                                                                          : -1;
}
// The values' fields bear the keys' names: fields that are not the two keys of an
// exit pair do not compile.
#define TALVEK_EXIT_VALUES(exitKey, dataKey)                                          \
  ExitPairSlots {                                                                     \
    static_cast<std::size_t>(ExitPairOfKeys(#exitKey, #dataKey)),                     \
        BindingOf(kExitPairs[ExitPairOfKeys(#exitKey, #dataKey)].setSwitch).flag,     \
        &ChannelExitValues::exitKey, &ChannelExitValues::dataKey                      \
  }
// In the order of kExitPairs.
inline constexpr ExitPairSlots kExitPairSlots[] = {
    TALVEK_EXIT_VALUES(ScyExit, ScyData),
    TALVEK_EXIT_VALUES(MsgExit, MsgData),
    TALVEK_EXIT_VALUES(SendExit, SendData),
    TALVEK_EXIT_VALUES(RcvExit, RcvData),
};
#undef TALVEK_EXIT_VALUES

constexpr bool ExitPairSlotsMatchSchema() {
  if (std::size(kExitPairSlots) != kExitPairCount) return false;
  for (std::size_t i = 0; i < kExitPairCount; ++i) {
    if (kExitPairSlots[i].pair != i || kExitPairSlots[i].setSwitch == nullptr) {
      return false;
    }
  }
  return true;
}
static_assert(ExitPairSlotsMatchSchema(), "one slot per exit pair, in the schema's order");

// Finds the per-channel file of the call's reason and sets ChlIniFile to it: named
// after the queue manager in lower case, else "talvek". A queue manager name holding
// '/', a backslash or a control byte is never used for a file name (an error line
// says so) and only the fallback is tried. True when ChlIniFile names an existing
// regular file. The fallback is tried only when the first file is surely not there:
// one that cannot be looked at may exist, and something else under its name (a
// directory, a FIFO) holds its place; then, after an error line, *unknown is set
// and false returned: the file's values are unknown.
bool FindChlIniFile(PMQCXP parms, MG* block, bool* unknown);
// Sets ChlIniFile to ChadIniFilePath, baseName and the suffix of the call's reason;
// for a reason without a per-channel file, logs an error and leaves it unchanged.
// REQUIRES: baseName at most 48 characters.
void CreateChlIniFile(const char* baseName, PMQCXP parms, MG* block);
// Fills values from ChlIniFile: Partner, ConName and MCAUser from the channel's
// section, and the exit pairs whose switch is Y. The file is loaded and released
// within the call; one without a kept line gives empty values. A value longer than
// its field is not used (marked in Unfit, with an error line); Partner is cut at
// its last ';' that fits. False, after an error line with the system's reason, when
// the file cannot be loaded, or holds marks or lines that would hide or change what
// a used key reads: values are then unknown and must not be applied.
bool GetAllChlExitValues(ChannelExitValues* values, MG* block);
// Fills one exit pair of the loaded file ini: each key from the channel's section
// when it has a non-empty value there, else from the section "default", else empty;
// a value longer than its field is left empty and marked in ChlExitValues.Unfit.
// With ini null, leaves both empty.
void GetChlExitValues(char (&exitName)[MQ_EXIT_NAME_LENGTH + 1],
                      char (&exitData)[MQ_EXIT_DATA_LENGTH + 1], const char* exitNameKey,
                      const char* exitDataKey, MG* block, IniFile* ini);
