// The module's binding of the schema's rows (exit/schema.hpp) to the fields of its
// block: each key of talvek.ini with the field it fills, checked at compile time
// against the rows. Module side only; the tools read the schema.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "exit/schema.hpp"
#include "exit/talvek.hpp"

// A key of talvek.ini and the field of the block it fills: a switch's letter, or a
// text of size characters at offset.
struct KeyBinding {
  const IniKeyRow* row;
  char MG::*flag;       // a switch; null for a text
  std::size_t offset;   // a text: its field in the block
  std::size_t size;
};

constexpr KeyBinding SwitchField(int row, char MG::*flag) { return {&kIniKeys[row], flag, 0, 0}; }
#define TALVEK_TEXT_FIELD(row, field) \
  KeyBinding { &kIniKeys[row], nullptr, offsetof(MG, field), sizeof(MG::field) }

// In the order of kIniKeys.
inline constexpr KeyBinding kKeyBindings[] = {
    SwitchField(0, &MG::UseChadIniFilePath),
    TALVEK_TEXT_FIELD(1, ChadIniFilePath),
    SwitchField(2, &MG::SetConnectionName),
    SwitchField(3, &MG::SetMCAUser),
    SwitchField(4, &MG::SetSecurityExit),
    SwitchField(5, &MG::SetMessageExit),
    SwitchField(6, &MG::SetSendExit),
    SwitchField(7, &MG::SetReceiveExit),
    SwitchField(8, &MG::AllowClusRcvr),
    SwitchField(9, &MG::AllowClusSdr),
    SwitchField(10, &MG::AllowRcvr),
    SwitchField(11, &MG::AllowSvrConn),
    SwitchField(12, &MG::UseAllowIP),
    TALVEK_TEXT_FIELD(13, AllowIP),
    SwitchField(14, &MG::UseNamingStandard),
    TALVEK_TEXT_FIELD(15, NamingStandard),
};
#undef TALVEK_TEXT_FIELD

// Every row bound once, in order; a switch to a letter, a text to a field that holds
// its capacity (a directory: the value read before its check).
constexpr bool BindingsMatchSchema() {
  if (std::size(kKeyBindings) != kIniKeyCount) return false;
  for (std::size_t i = 0; i < kIniKeyCount; ++i) {
    const KeyBinding& b = kKeyBindings[i];
    if (b.row != &kIniKeys[i]) return false;
    if ((b.row->kind == KEY_SWITCH) != (b.flag != nullptr)) return false;
    if (b.row->kind == KEY_PATTERN_LIST && b.size != b.row->capacity + 1) return false;
    if (b.row->kind == KEY_DIRECTORY && b.size != kChadIniFilePathSize) return false;
  }
  return true;
}
static_assert(BindingsMatchSchema());

inline char& SwitchOf(MG* block, const KeyBinding& b) { return block->*b.flag; }
inline char SwitchOf(const MG* block, const KeyBinding& b) { return block->*b.flag; }
inline char* TextOf(MG* block, const KeyBinding& b) {
  return reinterpret_cast<char*>(block) + b.offset;
}
inline const char* TextOf(const MG* block, const KeyBinding& b) {
  return reinterpret_cast<const char*>(block) + b.offset;
}

// The binding of the key named name.
constexpr const KeyBinding& BindingOf(std::string_view name) {
  return kKeyBindings[FindIniKey(name)];
}

// The letter of the switch named name in block.
inline char SwitchNamed(const MG* block, std::string_view name) {
  return SwitchOf(block, BindingOf(name));
}

// The per-channel values hold each key's capacity.
static_assert(sizeof(ChannelExitValues::Partner) == MQ_PARTNER_NAME_LENGTH + 1 &&
              sizeof(ChannelExitValues::ConName) == MQ_CONN_NAME_LENGTH + 1 &&
              sizeof(ChannelExitValues::MCAUser) == MQ_USER_ID_LENGTH + 1 &&
              sizeof(ChannelExitValues::ScyExit) == MQ_EXIT_NAME_LENGTH + 1 &&
              sizeof(ChannelExitValues::ScyData) == MQ_EXIT_DATA_LENGTH + 1);
static_assert(sizeof(MG::ExitPath) == kExitPathSize);
static_assert(kMaxChadIniFilePath < sizeof(MG::ChadIniFilePath));
