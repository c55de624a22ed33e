// The exit pairs of a channel definition (the security, message, send and receive
// exits, each with its user data), one row each: the per-channel keys, the override
// switch, the fields of the definition and of its exit lists they are written to,
// what an empty exit name means, and the names every output gives them. The
// overrides, the change record, talvek-check and the simulator read these rows.
// Part of the schema (exit/schema.hpp).
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "exit/schema_channel_keys.hpp"
#include "mq/mqi.hpp"

// A field of the channel definition: where it lies and the name MQ gives it. The
// macros below take all three from the one member name.
struct McdTextField {
  std::size_t offset;
  std::size_t size;
  const char* name;
};
struct McdAddressField {
  MQPTR MQCD::*member;  // null for none
  std::size_t offset;
  const char* name;
};
struct McdLongField {
  MQLONG MQCD::*member;  // null for none
  std::size_t offset;
  const char* name;
};
#define TALVEK_MQCD_TEXT(field) \
  McdTextField { offsetof(MQCD, field), sizeof(MQCD::field), #field }
#define TALVEK_MQCD_ADDRESS(field) \
  McdAddressField { &MQCD::field, offsetof(MQCD, field), #field }
#define TALVEK_MQCD_LONG(field) \
  McdLongField { &MQCD::field, offsetof(MQCD, field), #field }
inline constexpr McdAddressField kNoMcdAddress = {nullptr, 0, nullptr};
inline constexpr McdLongField kNoMcdLong = {nullptr, 0, nullptr};

// The MQCD versions that have the exits' fixed fields and their exit lists.
inline constexpr MQLONG kExitFieldVersion = MQCD_VERSION_1;
inline constexpr MQLONG kExitListVersion = MQCD_VERSION_4;

// One half of an exit pair: the exit's name or its user data.
struct ExitHalf {
  // Its key of a per-channel file: also the label of the log lines that set it and
  // its name in the change record.
  const char* key;
  McdTextField field;       // the fixed field of the definition
  McdAddressField list;     // the address of the exit list; kNoMcdAddress for none
  McdLongField entryWidth;  // the width of that list's entries (ExitNameLength ...)
  // The first entry of the list as every output names it: the key and "[1]"
  // (the log's change record, talvek-check's dry run and its --test files).
  const char* entryName;
};

struct ExitPairRow {
  const char* setSwitch;   // the override switch of talvek.ini that writes the pair
  const char* optionWord;  // talvek-check's options "--<word>-exit" and "--<word>-data"
  ExitHalf exit;
  ExitHalf data;
  McdLongField listCount;  // how many entries the exit list has; kNoMcdLong for none
  // An empty exit name blanks the exit and its data; otherwise (the security exit)
  // both stay as proposed: removing an access control is never what an empty value
  // means.
  bool blanksWhenEmpty;
};

// An exit half without an exit list, and one with.
#define TALVEK_EXIT_FIXED(key, field) \
  ExitHalf { key, TALVEK_MQCD_TEXT(field), kNoMcdAddress, kNoMcdLong, nullptr }
#define TALVEK_EXIT_LISTED(key, field, list, width, entry) \
  ExitHalf {                                               \
    key, TALVEK_MQCD_TEXT(field), TALVEK_MQCD_ADDRESS(list), TALVEK_MQCD_LONG(width), entry \
  }

// In the order they are read, written and recorded.
inline constexpr ExitPairRow kExitPairs[] = {
    {"SetSecurityExit", "security", TALVEK_EXIT_FIXED(kScyExitKey, SecurityExit),
     TALVEK_EXIT_FIXED(kScyDataKey, SecurityUserData), kNoMcdLong, false},
    {"SetMessageExit", "msg",
     TALVEK_EXIT_LISTED(kMsgExitKey, MsgExit, MsgExitPtr, ExitNameLength, "MsgExit[1]"),
     TALVEK_EXIT_LISTED(kMsgDataKey, MsgUserData, MsgUserDataPtr, ExitDataLength, "MsgData[1]"),
     TALVEK_MQCD_LONG(MsgExitsDefined), true},
    {"SetSendExit", "send",
     TALVEK_EXIT_LISTED(kSendExitKey, SendExit, SendExitPtr, ExitNameLength, "SendExit[1]"),
     TALVEK_EXIT_LISTED(kSendDataKey, SendUserData, SendUserDataPtr, ExitDataLength,
                        "SendData[1]"),
     TALVEK_MQCD_LONG(SendExitsDefined), true},
    {"SetReceiveExit", "receive",
     TALVEK_EXIT_LISTED(kRcvExitKey, ReceiveExit, ReceiveExitPtr, ExitNameLength, "RcvExit[1]"),
     TALVEK_EXIT_LISTED(kRcvDataKey, ReceiveUserData, ReceiveUserDataPtr, ExitDataLength,
                        "RcvData[1]"),
     TALVEK_MQCD_LONG(ReceiveExitsDefined), true},
};
inline constexpr std::size_t kExitPairCount = std::size(kExitPairs);

#undef TALVEK_EXIT_FIXED
#undef TALVEK_EXIT_LISTED

constexpr bool HasExitList(const ExitPairRow& pair) { return pair.exit.list.member != nullptr; }

// The exit pairs that have exit lists.
constexpr std::size_t ListedExitPairCount() {
  std::size_t n = 0;
  for (const ExitPairRow& p : kExitPairs) n += HasExitList(p) ? 1 : 0;
  return n;
}

// The index of the row whose exit or data half has key; -1 for another key.
constexpr int FindExitPair(std::string_view key) {
  for (std::size_t i = 0; i < kExitPairCount; ++i) {
    if (key == kExitPairs[i].exit.key || key == kExitPairs[i].data.key) return static_cast<int>(i);
  }
  return -1;
}

namespace schema_exits_detail {

// half's key is a row of kChannelKeys read also from "default", under the pair's
// switch, as wide as the fixed field; a half with a list has the first entry's name
// made of its key and "[1]", and lists that lie where a version 4 definition has them.
constexpr bool HalfConsistent(const ExitHalf& half, const char* setSwitch, std::size_t width,
                              MQLONG MQCD::*entryWidth) {
  const int k = FindChannelKey(half.key);
  if (k < 0) return false;
  const ChannelKeyRow& key = kChannelKeys[k];
  if ((key.flags & CHL_IN_DEFAULT) == 0 || key.setSwitch == nullptr ||
      std::string_view(key.setSwitch) != setSwitch || key.capacity != width ||
      half.field.size != width ||
      half.field.offset + half.field.size > static_cast<std::size_t>(MQCD_LENGTH_1)) {
    return false;
  }
  if (half.list.member == nullptr) {
    return half.entryWidth.member == nullptr && half.entryName == nullptr;
  }
  const std::string_view name(half.entryName);
  return half.entryWidth.member == entryWidth &&
         name.size() == std::string_view(half.key).size() + 3 &&
         name.substr(0, name.size() - 3) == half.key && name.substr(name.size() - 3) == "[1]" &&
         half.list.offset >= static_cast<std::size_t>(MQCD_LENGTH_3) &&
         half.list.offset + sizeof(MQPTR) <= static_cast<std::size_t>(MQCD_LENGTH_4);
}

constexpr bool ExitPairsConsistent() {
  for (const ExitPairRow& p : kExitPairs) {
    if (IniKeyOrdinal(p.setSwitch, KEY_OVERRIDE) < 0 ||
        !HalfConsistent(p.exit, p.setSwitch, MQ_EXIT_NAME_LENGTH, &MQCD::ExitNameLength) ||
        !HalfConsistent(p.data, p.setSwitch, MQ_EXIT_DATA_LENGTH, &MQCD::ExitDataLength) ||
        HasExitList(p) != (p.data.list.member != nullptr) ||
        HasExitList(p) != (p.listCount.member != nullptr)) {
      return false;
    }
  }
  // The keys read also from "default" are exactly the halves of the exit pairs.
  for (const ChannelKeyRow& key : kChannelKeys) {
    if (((key.flags & CHL_IN_DEFAULT) != 0) != (FindExitPair(key.name) >= 0)) return false;
  }
  return true;
}

}  // namespace schema_exits_detail

static_assert(schema_exits_detail::ExitPairsConsistent(),
              "every exit pair is two per-channel keys under its switch, as wide as its "
              "fields, with its exit list (if any) where a version 4 definition has it");
