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

// A key of talvek.ini and the field of the block it fills, size characters at
// offset: a switch's letter (size 1), or a text.
struct KeyBinding {
  const IniKeyRow* row;
  char MG::*flag;       // a switch of its own field; null for a text or a type switch
  std::size_t offset;   // its field in the block
  std::size_t size;
};

// A field and the key of the same name.
#define TALVEK_SWITCH_FIELD(field) \
  KeyBinding { &kIniKeys[FindIniKey(#field)], &MG::field, offsetof(MG, field), sizeof(MG::field) }
#define TALVEK_TEXT_FIELD(field) \
  KeyBinding { &kIniKeys[FindIniKey(#field)], nullptr, offsetof(MG, field), sizeof(MG::field) }

// The keys bound by name, in the order of kIniKeys, without the type switches and
// the per-type forms;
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

// Every key of kIniKeys with its field: the named ones in turn, each type switch to
// its reason row's letter of MG::TypeSwitches, each per-type form to its list of
// MG::PerTypeLists.
struct KeyBindingTable {
  KeyBinding rows[kIniKeyCount];
};
constexpr KeyBindingTable MakeKeyBindings() {
  KeyBindingTable out{};
  std::size_t named = 0;
  for (std::size_t i = 0; i < kIniKeyCount; ++i) {
    const PerTypeForm f = PerTypeFormOf(i);
    if ((kIniKeys[i].flags & KEY_ADMISSION) != 0) {
      std::size_t r = 0;
      while (r < kAutoReasonCount && std::string_view(kAutoReasons[r].switchKey) != kIniKeys[i].name) ++r;
      out.rows[i] = {&kIniKeys[i], nullptr, offsetof(MG, TypeSwitches) + r, 1};
      continue;
    }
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
  std::size_t generated = 0;
  for (std::size_t i = 0; i < kIniKeyCount; ++i) {
    generated += PerTypeFormOf(i).list >= 0 || (kIniKeys[i].flags & KEY_ADMISSION) != 0 ? 1 : 0;
  }
  if (std::size(kNamedBindings) + generated != kIniKeyCount) return false;
  for (std::size_t i = 0; i < kIniKeyCount; ++i) {
    const KeyBinding& b = kKeyBindings[i];
    if (b.row != &kIniKeys[i]) return false;
    if ((b.row->kind == KEY_SWITCH) != (b.size == 1)) return false;
    if (b.row->kind != KEY_SWITCH && b.flag != nullptr) return false;
    if ((b.row->flags & KEY_ADMISSION) != 0 &&
        b.offset >= offsetof(MG, TypeSwitches) + kAutoReasonCount) {
      return false;
    }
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

inline char& SwitchOf(MG* block, const KeyBinding& b) {
  return reinterpret_cast<char*>(block)[b.offset];
}
inline char SwitchOf(const MG* block, const KeyBinding& b) {
  return reinterpret_cast<const char*>(block)[b.offset];
}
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
