// The exit's entry points and the lifecycle of its block: dispatch on the exit
// identifier and reason, creation and validation of MG, the initialisation
// sequence, and the closing trace line of each call.
#include "exit/talvek.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/filestat.hpp"
#include "common/fixed.hpp"
#include "common/zetcmn.hpp"
#include "common/zetio.hpp"
#include "exit/admission.hpp"
#include "exit/config.hpp"
#include "exit/config_keys.hpp"
#include "mq/zetmq.hpp"

namespace {

constexpr char kUnit[] = "talvek";

// Reasons at or below this value are dispatched; every other one is unsupported.
// The highest of the reasons CE handles: initialisation, termination and every
// automatic-definition reason of the rows.
constexpr MQULONG kHighestDispatchedReason = [] {
  MQLONG highest = MQXR_INIT > MQXR_TERM ? MQXR_INIT : MQXR_TERM;
  for (const AutoReasonRow& r : kAutoReasons) highest = r.reason > highest ? r.reason : highest;
  return static_cast<MQULONG>(highest);
}();

constexpr int kDefaultColumnWidth = 16;

// What CE dispatches every automatic-definition reason as.
constexpr MQLONG kAutoDefinition = kAutoReasons[0].reason;

void StoreBlock(MQCXP* parms, MG* block) {
  static_assert(sizeof(block) <= sizeof(parms->ExitUserArea));
  std::memcpy(parms->ExitUserArea, &block, sizeof(block));
}

// Renders the 16 bytes of the exit user area as 32 hex digits.
void UserAreaHex(const MQCXP* parms, char (&hex)[64]) {
  PrintHex(hex, parms->ExitUserArea, MQ_EXIT_USER_AREA_LENGTH);
  hex[2 * MQ_EXIT_USER_AREA_LENGTH] = '\0';
}

}  // namespace

MG* BlockFromUserArea(const MQCXP* parms) {
  MG* block;
  std::memcpy(&block, parms->ExitUserArea, sizeof(block));
  return block;
}

bool IsValidBlock(const MG* block) {
  return block != nullptr && std::memcmp(block->EyeCatcher, kEyeCatcher, kEyeCatcherLength) == 0;
}

const LogIniFileParms* SetupTempLog(LogIniFileParms* log) {
  std::memset(log, 0, sizeof(*log));
  SetDefaultLogIniFileParms(log, LOG_LEVEL_NORMAL, kDefaultColumnWidth);
  return log;
}

int DumpPointers(PMQCXP parms, const MG* block) {
  char hex[64] = {};
  char idName[64];
  char reasonName[64];
  if (IsValidBlock(block)) {
    const LogIniFileParms* log = block->pLogIniFileParms;
    if (log->LogMode > LOG_VERBOSE) UserAreaHex(parms, hex);
    LOG_IF(log, LOG_VERBOSE, LABEL_INFO,
           "ExitId = %s : ExitReason = %s : pMG = %p : ExitUserArea = %s\n",
           GetExitId(parms->ExitId, idName), GetExitReason(parms->ExitReason, reasonName),
           static_cast<const void*>(block), hex);
    return EXIT_OK;
  }
  // No block to log through: the built-in defaults, so the line always lands in
  // the default log file.
  LogIniFileParms fresh = {};
  SetDefaultLogIniFileParms(&fresh, LOG_LEVEL_NORMAL, kDefaultColumnWidth);
  UserAreaHex(parms, hex);
  LOG_IF(&fresh, LOG_ERROR, LABEL_ERROR,
         "ExitId = %s : ExitReason = %s : pMG = %p : ExitUserArea = %s\n",
         GetExitId(parms->ExitId, idName), GetExitReason(parms->ExitReason, reasonName),
         static_cast<const void*>(block), hex);
  return EXIT_INVALID;
}

MG* AllocateMemory(PMQCXP parms) {
  MG* block = static_cast<MG*>(std::malloc(sizeof(MG)));
  if (block != nullptr) {
    std::memset(block, 0, sizeof(*block));
    std::memcpy(block->EyeCatcher, kEyeCatcher, kEyeCatcherLength);
    block->pLogIniFileParms = &block->LogParms;
    SetDefaultLogIniFileParms(&block->LogParms, LOG_LEVEL_NORMAL, kDefaultColumnWidth);
    CopyText(block->ExitPath, kExitDirectory);
    ConfigFilePath(block->ExitPath, block->IniFileName);
    // Every switch is N until the configuration is read, but UseChadIniFilePath,
    // which stays 0.
    for (const KeyBinding& key : kKeyBindings) {
      if (key.row->kind == KEY_SWITCH && key.flag != &MG::UseChadIniFilePath) {
        SwitchOf(block, key) = kSwitchFallback;
      }
    }
  }
  DumpPointers(parms, block);
  return block;
}

void FreeMemory(MG* block) {
  LOG_IF(block->pLogIniFileParms, LOG_DEBUG, LABEL_INFO, "FreeMemory()\n");
  LOG_IF(block->pLogIniFileParms, LOG_VERBOSE, LABEL_INFO, "%s\n",
         "---------------------------------------------------------------------");
  std::free(block);
}

int InitExit(PMQCXP parms, PMQCD definition) {
  MG* block = AllocateMemory(parms);
  StoreBlock(parms, block);
  if (block == nullptr) return EXIT_NO_MEMORY;

  // The names feed the %QM% and %CHL% tokens of the log file name.
  CopyFieldText(block->QMgrName, definition->QMgrName);
  CopyFieldText(block->ChannelName, definition->ChannelName);

  CheckForTALVEKHome(block);
  int result = EXIT_OK;
  IniFile ini = {};
  IniReading reading = {};
  if (FileExist(block->IniFileName, block->pLogIniFileParms) == MYFILE_OK) {
    result = GetIniFileParms(block, &ini, &reading);
  } else {
    // Not there (or not a regular file): nothing is read, and the findings say why.
    struct stat st;
    reading.error = FileStatus(block->IniFileName, &st) != 0 ? errno
                    : S_ISDIR(st.st_mode)              ? EISDIR
                                                       : EINVAL;
    reading.notRegular = reading.error == EINVAL;
  }
  const LogIniFileParms* log = block->pLogIniFileParms;
  if (log->RotateLogDaily == 'Y') RotateLogFiles(log->LogFile, log);
  // What the exit will not use as written is said at every level, after the
  // rotation so that the lines open the day's new log rather than its backup.
  ReportConfigFindings(block, &ini, &reading);
  IniTermFile(log, &ini);
  if (block->AuditOnly == 'Y') {
    LOG_IF(log, LOG_ERROR, LABEL_ERROR,
           "AuditOnly is Y: no channel is refused; each channel a rule would refuse is admitted "
           "and logged\n");
  }
  if (log->LogMode > LOG_DEBUG) DumpEnvironmentVariables(log);
  LOG_IF(log, LOG_DEBUG, LABEL_INFO, "-*-* MQXR_INIT *-*-\n");
  DumpPointers(parms, block);
  if (log->LogMode > LOG_VERBOSE) PrintIniFileParms(block);
  return result;
}

namespace {

// The phases of one call of CE. Each sets ExitResponse where the call decides it;
// CE writes the closing trace line after every phase but MQXR_TERM.

// A call for another kind of exit: closes the channel.
void RejectExitId(PMQCXP parms, LogIniFileParms* temp) {
  char name[80];
  const LogIniFileParms* log = SetupTempLog(temp);
  LOG_IF(log, LOG_ERROR, LABEL_ERROR, "Error: Invalid ExitId of %ld (%s)\n",
         static_cast<long>(parms->ExitId), GetExitId(parms->ExitId, name));
  parms->ExitResponse = MQXCC_CLOSE_CHANNEL;
}

// True when every byte of the exit user area is zero: no block's address, and
// nothing else (the decision record is cleared before this is asked).
bool UserAreaEmpty(const MQCXP* parms) {
  for (const MQBYTE b : parms->ExitUserArea) {
    if (b != 0) return false;
  }
  return true;
}

// One of the automatic-definition reasons: decided with the instance's block, or
// suppressed when the user area holds none. Returns the log settings the closing
// trace line goes to: the instance's own, or the built-in defaults set up in temp.
const LogIniFileParms* OnAutoDefinition(PMQCXP parms, PMQCD definition, MG* block,
                                        LogIniFileParms* temp) {
  if (DumpPointers(parms, block) != EXIT_OK) {
    parms->ExitResponse = MQXCC_SUPPRESS_FUNCTION;
    return SetupTempLog(temp);
  }
  StoreDecision(parms, ProcessAutoDefinition(parms, definition, block));
  return block->pLogIniFileParms;
}

// An automatic definition that no MQXR_INIT came before: the exit user area is all
// zeros, as the queue manager hands it to a new exit instance. The call initialises
// a block of its own exactly as MQXR_INIT would, decides with it and releases it
// before it returns, so that the user area is left as it was found (but for the
// decision record) and nothing outlives the call when no MQXR_TERM ever comes.
// Returns the log settings the closing trace line goes to, copied into temp.
const LogIniFileParms* OnAutoDefinitionWithoutInit(PMQCXP parms, PMQCD definition,
                                                   LogIniFileParms* temp) {
  if (InitExit(parms, definition) != EXIT_OK) {
    // No block could be had: refused, after AllocateMemory's error line, as every
    // call after a failed initialisation is.
    parms->ExitResponse = MQXCC_SUPPRESS_FUNCTION;
    return SetupTempLog(temp);
  }
  MG* block = BlockFromUserArea(parms);
  char name[80];
  LOG_IF(block->pLogIniFileParms, LOG_VERBOSE, LABEL_INFO,
         "No MQXR_INIT came before this %s call: it read the configuration for itself and "
         "releases it before it returns\n",
         GetExitReason(parms->ExitReason, name));
  OnAutoDefinition(parms, definition, block, temp);
  *temp = block->LogParms;
  FreeMemory(block);
  StoreBlock(parms, nullptr);
  return temp;
}

// MQXR_INIT: creates and initialises the instance's block. Returns the log
// settings the closing trace line goes to: the new block's, or the built-in
// defaults set up in temp when none could be made.
const LogIniFileParms* OnInit(PMQCXP parms, PMQCD definition, LogIniFileParms* temp) {
  if (InitExit(parms, definition) == EXIT_OK) {
    parms->ExitResponse = MQXCC_OK;
    return BlockFromUserArea(parms)->pLogIniFileParms;
  }
  parms->ExitResponse = MQXCC_SUPPRESS_FUNCTION;
  return SetupTempLog(temp);
}

// MQXR_TERM: releases the instance's block. Only a block that passes the check is
// ours to release: anything else in the user area is not something we allocated.
// No closing trace line follows.
void OnTerm(PMQCXP parms, MG* block) {
  bool valid = DumpPointers(parms, block) == EXIT_OK;
  if (valid) {
    LOG_IF(block->pLogIniFileParms, LOG_DEBUG, LABEL_INFO, "-*-* MQXR_TERM *-*-\n");
    LOG_IF(block->pLogIniFileParms, LOG_DEBUG, LABEL_INFO, "--- Leaving Exit ---\n");
    FreeMemory(block);
  }
  parms->ExitResponse = MQXCC_OK;
}

// Any other reason: closes the channel, logging through log (the defaults).
void OnUnsupportedReason(PMQCXP parms, const LogIniFileParms* log) {
  char name[80];
  LOG_IF(log, LOG_ERROR, LABEL_ERROR,
         "Unsupported channel exit reason. ExitReason=%ld (%s)\n",
         static_cast<long>(parms->ExitReason), GetExitReason(parms->ExitReason, name));
  parms->ExitResponse = MQXCC_CLOSE_CHANNEL;
}

// The closing trace line of a call through a valid block, with its response.
void TraceLeaving(PMQCXP parms, const LogIniFileParms* log) {
  char name[80];
  LOG_IF(log, LOG_DEBUG, LABEL_INFO,
         "--- Leaving Exit : ExitResponse=%ld (%s)\n", static_cast<long>(parms->ExitResponse),
         GetExitResponse(parms->ExitResponse, name));
}

}  // namespace

extern "C" void MQStart(void) {}

extern "C" void CE(PMQCXP parms, PMQCD definition) {
  // The record of the last decision goes before anything is traced, so that the
  // user area each line shows holds only the block's address.
  StoreDecision(parms, AdmissionDecision{});
  // The built-in log settings for a call without a block of its own (only the
  // settings: the block is far larger than a call's stack should carry).
  LogIniFileParms temp;
  if (parms->ExitId != MQXT_CHANNEL_AUTO_DEF_EXIT) {
    RejectExitId(parms, &temp);
    return;
  }

  MG* block = BlockFromUserArea(parms);
  const LogIniFileParms* trace = nullptr;
  const MQULONG reason = static_cast<MQULONG>(parms->ExitReason);
  const MQLONG dispatched = reason > kHighestDispatchedReason ? 0 : parms->ExitReason;
  // Every automatic-definition reason is dispatched as one.
  switch (FindAutoReason(dispatched) != nullptr ? kAutoDefinition : dispatched) {
    case kAutoDefinition:
      trace = block == nullptr && UserAreaEmpty(parms)
                  ? OnAutoDefinitionWithoutInit(parms, definition, &temp)
                  : OnAutoDefinition(parms, definition, block, &temp);
      break;
    case MQXR_INIT:
      trace = OnInit(parms, definition, &temp);
      break;
    case MQXR_TERM:
      OnTerm(parms, block);
      return;
    default:
      trace = SetupTempLog(&temp);
      OnUnsupportedReason(parms, trace);
      break;
  }
  TraceLeaving(parms, trace);
}
