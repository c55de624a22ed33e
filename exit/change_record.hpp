// The record of what an admission changed in a channel definition: the fields the
// overrides may write, taken from the definition before and after them, and the one
// information line that names each field that changed with its new value. Pure:
// nothing here logs, allocates or keeps state, so it serves the exit and the tools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "exit/schema_identity.hpp"
#include "exit/schema_exits.hpp"
#include "mq/mqi.hpp"

// The fields of the record, in the order the line names them, by the keys that set
// them: "ConName", "MCAUser", then each exit pair of kExitPairs ("ScyExit",
// "ScyData", "MsgExit", "MsgData", "SendExit", "SendData", "RcvExit", "RcvData"),
// then the first entries of the exit lists by the pairs' entry names ("MsgExit[1]",
// "MsgData[1]", "SendExit[1]", "SendData[1]", "RcvExit[1]", "RcvData[1]").
inline constexpr int CHANGE_RECORD_FIELD_COUNT =
    2 + 2 * static_cast<int>(kExitPairCount + ListedExitPairCount());
// Room for every field's bytes, back to back (an entry keeps as much as its fixed
// field).
inline constexpr std::size_t CHANGE_RECORD_TEXT_SIZE =
    sizeof(MQCD::ConnectionName) + sizeof(MQCD::MCAUserIdentifier) +
    (kExitPairCount + ListedExitPairCount()) * (MQ_EXIT_NAME_LENGTH + MQ_EXIT_DATA_LENGTH);

// The recorded fields of one definition. A field the definition's version does not
// have (ConnectionName and MCAUserIdentifier below version 2, the exit lists below
// version 4), or an exit list whose address is null or whose entry width
// (ExitNameLength, ExitDataLength) is outside 1..1024, is absent. A present field
// keeps its bytes without trailing blanks; of a list entry, at most the first 128
// (exit name) or 32 (data) bytes are kept, the widest value an override writes.
struct DefinitionFields {
  bool present[CHANGE_RECORD_FIELD_COUNT];
  std::uint16_t length[CHANGE_RECORD_FIELD_COUNT];
  char text[CHANGE_RECORD_TEXT_SIZE];
};

// Fills *fields from definition. REQUIRES: the exit-list addresses of a definition
// of version 4 and up are null or address entries of the stated widths.
void TakeDefinitionFields(const MQCD& definition, DefinitionFields* fields);

// The channel as the record names it (by kIdentityNames): the names captured for
// the call, as they are (the line escapes them).
struct ChangeRecordIdentity {
  std::string_view qmgrName;
  std::string_view channelName;
  std::string_view connectionName;  // as proposed
  std::string_view remoteUserId;
};

// A field the record names: its name and its new value.
struct ChangedField {
  const char* name;
  std::string_view value;  // into the final fields
};
// The fields present in final whose bytes differ from proposed (or that proposed
// lacks), in the record's order, into out; returns how many.
int ListChangedFields(const DefinitionFields& proposed, const DefinitionFields& final,
                      ChangedField (&out)[CHANGE_RECORD_FIELD_COUNT]);

// Room for the longest line: every name and every field escaped whole.
inline constexpr std::size_t CHANGE_RECORD_LINE_SIZE = 9000;

// Writes into line[0 .. capacity), terminated and without a line feed,
//   Changed automatic channel definition: QMgr='Q' ChlName='C' ConName='X'
//   RemoteUserID='U' changes: MCAUser='APP1' ScyExit='/x/scy(Entry)'
// (one line): the identity, then each field present in final whose bytes differ
// from proposed (or that proposed lacks), by its name and its new value, values
// escaped as log lines show text from outside. Returns the number of fields named;
// for 0, nothing changed and line is "" (no record is written). A line that does
// not fit capacity is cut with "..." (CHANGE_RECORD_LINE_SIZE always fits).
int FormatChangeRecordBytes(char* line, std::size_t capacity, const ChangeRecordIdentity& identity,
                            const DefinitionFields& proposed, const DefinitionFields& final);

template <std::size_t N>
inline int FormatChangeRecord(char (&line)[N], const ChangeRecordIdentity& identity,
                              const DefinitionFields& proposed, const DefinitionFields& final) {
  static_assert(N > 0);
  return FormatChangeRecordBytes(line, N, identity, proposed, final);
}
