// The module's binding of the schema's rows (exit/schema.hpp) to the fields of its
// block: each key of talvek.ini with the field it fills, checked at compile time
// against the rows. Module side only; the tools read the schema.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "exit/paths.hpp"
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

constexpr KeyBinding SwitchField(const char* name, char MG::*flag) {
  return {&kIniKeys[FindIniKey(name)], flag, 0, 0};
}
// A field and the key of the same name.
#define TALVEK_SWITCH_FIELD(field) SwitchField(#field, &MG::field)
#define TALVEK_TEXT_FIELD(field) \
  KeyBinding { &kIniKeys[FindIniKey(#field)], nullptr, offsetof(MG, field), sizeof(MG::field) }

// The keys bound by name, in the order of kIniKeys, without the per-type forms;
// each field of the block bears its key's name (a field whose name is no key does
// not compile).
inline constexpr KeyBinding kNamedBindings[] = {
    TALVEK_SWITCH_FIELD(UseChadIniFilePath),
    TALVEK_TEXT_FIELD(ChadIniFilePath),
    TALVEK_SWITCH_FIELD(SetConnectionName),
    TALVEK_SWITCH_FIELD(SetMCAUser),
    TALVEK_SWITCH_FIELD(SetSecurityExit),
    TALVEK_SWITCH_FIELD(SetMessageExit),
    TALVEK_SWITCH_FIELD(SetSendExit),
    TALVEK_SWITCH_FIELD(SetReceiveExit),
    TALVEK_SWITCH_FIELD(AllowClusRcvr),
    TALVEK_SWITCH_FIELD(AllowClusSdr),
    TALVEK_SWITCH_FIELD(AllowRcvr),
    TALVEK_SWITCH_FIELD(AllowSvrConn),
    TALVEK_SWITCH_FIELD(UseAllowIP),
    TALVEK_TEXT_FIELD(AllowIP),
    TALVEK_SWITCH_FIELD(UseNamingStandard),
    TALVEK_TEXT_FIELD(NamingStandard),
    TALVEK_TEXT_FIELD(BlockIP),
    TALVEK_SWITCH_FIELD(AuditOnly),
    TALVEK_SWITCH_FIELD(RefusePartnerMismatch),
};
#undef TALVEK_SWITCH_FIELD
#undef TALVEK_TEXT_FIELD

// Every key of kIniKeys with its field: the named ones in turn, each per-type form
// to its list of MG::PerTypeLists.
struct KeyBindingTable {
  KeyBinding rows[kIniKeyCount];
};
constexpr KeyBindingTable MakeKeyBindings() {
  KeyBindingTable out{};
  std::size_t named = 0;
  for (std::size_t i = 0; i < kIniKeyCount; ++i) {
    const PerTypeForm f = PerTypeFormOf(i);
    if (f.list < 0) {
      out.rows[i] = named < std::size(kNamedBindings) ? kNamedBindings[named++] : KeyBinding{};
      continue;
    }
    out.rows[i] = {&kIniKeys[i], nullptr,
                   offsetof(MG, PerTypeLists) +
                       (static_cast<std::size_t>(f.list) * kAutoReasonCount +
                        static_cast<std::size_t>(f.reason)) *
                           kPatternListSize,
                   kPatternListSize};
  }
  return out;
}
inline constexpr KeyBindingTable kKeyBindingTable = MakeKeyBindings();
inline constexpr const KeyBinding (&kKeyBindings)[kIniKeyCount] = kKeyBindingTable.rows;
static_assert(sizeof(MG::PerTypeLists) ==
              kPerTypeListCount * kAutoReasonCount * kPatternListSize);

// Every row bound once, in order; a switch to a letter, a text to a field that holds
// its capacity (a directory: the value read before its check).
constexpr bool BindingsMatchSchema() {
  std::size_t perType = 0;
  for (std::size_t i = 0; i < kIniKeyCount; ++i) perType += PerTypeFormOf(i).list >= 0 ? 1 : 0;
  if (std::size(kNamedBindings) + perType != kIniKeyCount) return false;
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
static_assert(kIniKeyCount <= sizeof(MG::PresentKeys) * 8);

// The bit of the key bound by b in MG::PresentKeys.
inline std::uint64_t PresentBit(const KeyBinding& b) {
  return std::uint64_t{1} << (b.row - kIniKeys);
}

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
static_assert(kQMgrNameSize == sizeof(MG::QMgrName) && kChadPathSize == sizeof(MG::ChadIniFilePath));
