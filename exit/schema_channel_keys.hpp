// The keys of a channel's section in a per-channel file. Part of the schema
// (exit/schema.hpp).
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "exit/schema_channel_key_names.hpp"
#include "exit/schema_keys.hpp"
#include "exit/schema_reasons.hpp"
#include "mq/mqi.hpp"

// ---- Keys of a per-channel file ----------------------------------------------------

// What a per-channel key is to the exit besides its width.
enum ChannelKeyFlags : unsigned {
  CHL_IN_DEFAULT = 1u << 0,      // also read from kChlDefaultSection
  CHL_PATTERNS = 1u << 1,        // a ';'-separated pattern list
};

// A key of a channel's section.
struct ChannelKeyRow {
  const char* name;
  std::size_t capacity;   // characters the field holds: the MQ field's width
  unsigned flags;
  const char* setSwitch;  // the override switch under which it is written; null: always read
};

inline constexpr ChannelKeyRow kChannelKeys[] = {
    {kPartnerKey, MQ_PARTNER_NAME_LENGTH, CHL_PATTERNS, nullptr},
    {kConNameKey, MQ_CONN_NAME_LENGTH, 0, "SetConnectionName"},
    {kMCAUserKey, MQ_USER_ID_LENGTH, 0, "SetMCAUser"},
    {kScyExitKey, MQ_EXIT_NAME_LENGTH, CHL_IN_DEFAULT, "SetSecurityExit"},
    {kScyDataKey, MQ_EXIT_DATA_LENGTH, CHL_IN_DEFAULT, "SetSecurityExit"},
    {kMsgExitKey, MQ_EXIT_NAME_LENGTH, CHL_IN_DEFAULT, "SetMessageExit"},
    {kMsgDataKey, MQ_EXIT_DATA_LENGTH, CHL_IN_DEFAULT, "SetMessageExit"},
    {kSendExitKey, MQ_EXIT_NAME_LENGTH, CHL_IN_DEFAULT, "SetSendExit"},
    {kSendDataKey, MQ_EXIT_DATA_LENGTH, CHL_IN_DEFAULT, "SetSendExit"},
    {kRcvExitKey, MQ_EXIT_NAME_LENGTH, CHL_IN_DEFAULT, "SetReceiveExit"},
    {kRcvDataKey, MQ_EXIT_DATA_LENGTH, CHL_IN_DEFAULT, "SetReceiveExit"},
};
inline constexpr std::size_t kChannelKeyCount = std::size(kChannelKeys);

constexpr int FindChannelKey(std::string_view name) {
  for (std::size_t i = 0; i < kChannelKeyCount; ++i) {
    if (name == kChannelKeys[i].name) return static_cast<int>(i);
  }
  return -1;
}

// The bit that stands for key in a set of per-channel keys; 0 for no key of the table.
constexpr unsigned ChannelKeyBit(std::string_view key) {
  const int i = FindChannelKey(key);
  return i < 0 ? 0 : 1u << i;
}
static_assert(kChannelKeyCount <= sizeof(unsigned) * 8);

// The keys (ChannelKeyBit's) also read from kChlDefaultSection.
inline constexpr unsigned kChannelKeysInDefault = [] {
  unsigned keys = 0;
  for (std::size_t k = 0; k < kChannelKeyCount; ++k) {
    if ((kChannelKeys[k].flags & CHL_IN_DEFAULT) != 0) keys |= 1u << k;
  }
  return keys;
}();

// Every Set... switch of a per-channel key is an override switch of talvek.ini. The
// exit pairs among the keys are rows of kExitPairs (exit/schema_exits.hpp).
constexpr bool ChannelKeysConsistent() {
  for (const ChannelKeyRow& k : kChannelKeys) {
    if (k.setSwitch != nullptr && IniKeyOrdinal(k.setSwitch, KEY_OVERRIDE) < 0) return false;
  }
  return true;
}
static_assert(ChannelKeysConsistent());

// The keys (ChannelKeyBit's) that do not apply to type's channels (its row's
// notForType).
constexpr unsigned KeysNotForType(const AutoReasonRow& type) {
  unsigned keys = 0;
  for (const KeyNotForType& k : type.notForType) {
    if (!k.key.empty()) keys |= ChannelKeyBit(k.key);
  }
  return keys;
}

// Each key a reason row names as not applying is a key of a channel's section.
constexpr bool KeysNotForTypeKnown() {
  for (const AutoReasonRow& r : kAutoReasons) {
    for (const KeyNotForType& k : r.notForType) {
      if (!k.key.empty() && (ChannelKeyBit(k.key) == 0 || k.what == nullptr)) return false;
    }
  }
  return true;
}
static_assert(KeysNotForTypeKnown());
