// talvek: the channel auto-definition exit. The queue manager calls CE with the
// channel exit parameters and the channel definition; the exit keeps its block MG
// in the exit user area from the initialisation call to the termination call and
// admits or refuses each automatic definition as its configuration says (its units:
// exit/config.hpp, exit/admission.hpp, exit/overrides.hpp, exit/channel_file.hpp). Chad
// (channel auto-definition) prefixes the overrides' settings and unit, Chl one
// channel's file and its values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/zetini.hpp"
#include "common/zetio.hpp"
#include "exit/change_record.hpp"
#include "exit/paths.hpp"
#include "exit/schema.hpp"
#include "exit/version.hpp"
#include "mq/mqi.hpp"

// Identifying texts of the module (the version text, EYECATCHER_Version, is also
// what ZetGetVersion answers).
extern const char EYECATCHER_EyeCatcher[];  // "TALVEK  "
extern const char EYECATCHER_Datestamp[];   // build date, e.g. "Jul 18 2023"
extern const char EYECATCHER_Timestamp[];   // build time, e.g. "15:18:09"
extern const char EYECATCHER_Filename[];    // "talvek"

// The built-in exit directory (ends in '/'), the one thing each build of the module
// defines on its own (identity.cpp).
extern const char kExitDirectory[];
inline constexpr char kEyeCatcher[] = "TALVEK";  // compared over exactly 6 characters
inline constexpr std::size_t kEyeCatcherLength = 6;

// Result codes of the exit's own operations.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_INVALID = 8;
inline constexpr int EXIT_NO_MEMORY = 16;

// Values read from a per-channel file for the current call.
struct ChannelExitValues {
  char Partner[MQ_PARTNER_NAME_LENGTH + 1];
  char ConName[MQ_CONN_NAME_LENGTH + 1];
  char MCAUser[MQ_USER_ID_LENGTH + 1];
  char ScyExit[MQ_EXIT_NAME_LENGTH + 1];
  char ScyData[MQ_EXIT_DATA_LENGTH + 1];
  char MsgExit[MQ_EXIT_NAME_LENGTH + 1];
  char MsgData[MQ_EXIT_DATA_LENGTH + 1];
  char SendExit[MQ_EXIT_NAME_LENGTH + 1];
  char SendData[MQ_EXIT_DATA_LENGTH + 1];
  char RcvExit[MQ_EXIT_NAME_LENGTH + 1];
  char RcvData[MQ_EXIT_DATA_LENGTH + 1];
  // Bit i set (ChannelKeyBit of kChannelKeys[i]): that key's value did not fit
  // its field and is not used, so what it would set stays as proposed. For Partner:
  // not one of its patterns fitted, so no partner matches.
  unsigned Unfit;
};

// The exit's memory block, one per exit instance.
struct MG {
  char EyeCatcher[6];  // "TALVEK", no terminator
  char UseChadIniFilePath;
  char UseAllowIP;
  char UseNamingStandard;
  char TypeSwitches[kAutoReasonCount];  // each reason row's Allow... switch
  char SetConnectionName;
  char SetMCAUser;
  char SetSecurityExit;
  char SetMessageExit;
  char SetSendExit;
  char SetReceiveExit;
  char AuditOnly;
  char RefusePartnerMismatch;
  LogIniFileParms* pLogIniFileParms;  // always &LogParms
  LogIniFileParms LogParms;
  char IniFileName[kIniFileNameSize];
  char ExitPath[kExitPathSize];
  char ChadIniFilePath[kChadPathSize];
  char ChlIniFile[kChlIniFileSize];
  char RemoteUserId[MQ_USER_ID_LENGTH + 1];
  char ConName[MQ_CONN_NAME_LENGTH + 1];
  char ChannelName[MQ_CHANNEL_NAME_LENGTH + 1];
  char QMgrName[MQ_Q_MGR_NAME_LENGTH + 1];
  char PartnerName[MQ_PARTNER_NAME_LENGTH + 1];
  char AllowIP[kPatternListSize];
  char NamingStandard[kPatternListSize];
  char BlockIP[kPatternListSize];
  // The per-type policy lists, [list][reason row] (PerTypeFormOf); "" when the key
  // is absent (or read under a switch that is off).
  char PerTypeLists[kPerTypeListCount][kAutoReasonCount][kPatternListSize];
  // Bit i (of kIniKeys[i]): a policy list whose key line is there, so that a
  // per-type list cut to nothing still replaces the global one.
  std::uint64_t PresentKeys;
  // Bit i (of kIniKeys[i]): a rule's list that cannot be read as written (its line
  // cut or without '=', a malformed entry): the rule refuses every channel it
  // would decide with that list.
  std::uint64_t UnreadableKeys;
  ChannelExitValues ChlExitValues;
};

extern "C" {
__attribute__((visibility("default"))) void MQStart(void);
__attribute__((visibility("default"))) void CE(PMQCXP pChannelExitParms,
                                               PMQCD pChannelDefinition);
}

// ---- Entry and lifecycle ------------------------------------------------------------
// 0 on success, 16 when the block cannot be allocated.
int InitExit(PMQCXP parms, PMQCD definition);
// Fills the caller's log settings with the built-in defaults (as a new block has
// them) and returns them: the settings of a call without a block.
const LogIniFileParms* SetupTempLog(LogIniFileParms* log);
// A new block with its initial values, or null; always traces through DumpPointers.
MG* AllocateMemory(PMQCXP parms);
// Logs and releases the block. REQUIRES: block not null.
void FreeMemory(MG* block);
// 0 for a valid block (not null, eyecatcher in place), 8 otherwise (after an error
// line through the default log settings).
int DumpPointers(PMQCXP parms, const MG* block);

// ---- Shared helpers --------------------------------------------------------------------
// The block address kept in the first 8 bytes of the exit user area.
MG* BlockFromUserArea(const MQCXP* parms);
// True for a non-null block whose first 6 characters are "TALVEK".
bool IsValidBlock(const MG* block);
