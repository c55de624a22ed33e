// The overrides of an admitted channel and its per-channel file: finding, reading
// and applying the file's values to the channel's definition. Chad (channel
// auto-definition) names the overrides, Chl one channel's file and its values.
#pragma once

#include "exit/change_record.hpp"
#include "exit/talvek.hpp"
#include "mq/mqi.hpp"

// Applies the per-channel file to an admitted channel's definition: finds the file
// (named after the queue manager in lower case, else "talvek"; a name holding '/'
// is never used), reads it, checks the partner and writes the switched-on fields.
// An empty connection name, MCA user or security exit keeps the proposed value.
// EXIT_OK, or EXIT_INVALID when the partner matches none of the file's Partner
// patterns (or the file exists but cannot be read) while RefusePartnerMismatch is
// Y: the caller then refuses the channel (or under AuditOnly logs that it would).
// The overrides are never written for a partner that does not match. With record
// not null, the definition's fields are taken into it just before the overrides
// are written (record->taken), so that a call that writes none takes nothing.
struct OverrideRecord {
  bool taken = false;
  DefinitionFields proposed;  // as proposed, when taken
};
int ProcessChad(PMQCXP parms, PMQCD definition, MG* block, OverrideRecord* record = nullptr);
// Sets ChlIniFile to ChadIniFilePath, baseName and the suffix of the call's reason;
// for a reason without a per-channel file, logs an error and leaves it unchanged.
// REQUIRES: baseName at most 48 characters.
void CreateChlIniFile(const char* baseName, PMQCXP parms, MG* block);
// Fills values from ChlIniFile: Partner, ConName and MCAUser from the channel's
// section, and the exit pairs whose switch is Y. The file is loaded and released
// within the call; one without a kept line gives empty values. A value longer than
// its field is not used (marked in Unfit, with an error line); Partner is cut at
// its last ';' that fits. False, after an error line with the system's reason, when
// the file cannot be loaded: values are then unknown and must not be applied.
bool GetAllChlExitValues(ChannelExitValues* values, MG* block);
// Fills one exit pair of the loaded file ini: each key from the channel's section
// when it has a non-empty value there, else from the section "default", else empty;
// a value longer than its field is left empty and marked in ChlExitValues.Unfit.
// With ini null, leaves both empty.
void GetChlExitValues(char (&exitName)[MQ_EXIT_NAME_LENGTH + 1],
                      char (&exitData)[MQ_EXIT_DATA_LENGTH + 1], const char* exitNameKey,
                      const char* exitDataKey, MG* block, IniFile* ini);
// Writes value blank-padded into the width characters at field (cut to width, no
// terminator) and logs it at level V. A width of 0 or less writes nothing.
void UpdateChlDef(char* field, const char* value, int width, const char* label, MG* block);
