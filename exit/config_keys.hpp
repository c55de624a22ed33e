// The exit's own keys of talvek.ini: each written once here, with the field of the
// block it fills. Read by the configuration (config.cpp) and checked by the
// configuration check (config_check.cpp); header-only, so that a tool can use it
// without the module.
#pragma once

#include <string_view>

#include "common/zetini.hpp"
#include "exit/paths.hpp"
#include "exit/talvek.hpp"

// A single-character switch of the block and its key. Every switch of the exit
// accepts Y or N and takes N for anything else.
struct SwitchKey {
  const char* key;
  char MG::*field;
};

inline constexpr char kSwitchChoices[] = "YN";
inline constexpr char kSwitchFallback = 'N';

// Where the per-channel files lie: the switch, then the directory read when it is Y.
inline constexpr SwitchKey kChadPathSwitch = {"UseChadIniFilePath", &MG::UseChadIniFilePath};
inline constexpr char kChadPathKey[] = "ChadIniFilePath";
// Its longest value is kMaxChadIniFilePath (exit/paths.hpp).
static_assert(kQMgrNameSize == sizeof(MG::QMgrName) && kChadPathSize == sizeof(MG::ChadIniFilePath));

// The override switches, in the order they are read and reported.
inline constexpr SwitchKey kOverrideSwitches[] = {
    {"SetConnectionName", &MG::SetConnectionName}, {"SetMCAUser", &MG::SetMCAUser},
    {"SetSecurityExit", &MG::SetSecurityExit},     {"SetMessageExit", &MG::SetMessageExit},
    {"SetSendExit", &MG::SetSendExit},             {"SetReceiveExit", &MG::SetReceiveExit},
};

// The admission switches, in the order they are read and reported.
inline constexpr SwitchKey kAdmissionSwitches[] = {
    {"AllowClusRcvr", &MG::AllowClusRcvr},
    {"AllowClusSdr", &MG::AllowClusSdr},
    {"AllowRcvr", &MG::AllowRcvr},
    {"AllowSvrConn", &MG::AllowSvrConn},
};

// The admission switch that governs the automatic definitions of reason, or null
// for a reason that is not an automatic definition.
constexpr const SwitchKey* AdmissionSwitchFor(MQLONG reason) {
  switch (reason) {
    case MQXR_AUTO_CLUSRCVR: return &kAdmissionSwitches[0];
    case MQXR_AUTO_CLUSSDR: return &kAdmissionSwitches[1];
    case MQXR_AUTO_RECEIVER: return &kAdmissionSwitches[2];
    case MQXR_AUTO_SVRCONN: return &kAdmissionSwitches[3];
    default: return nullptr;
  }
}

// A pattern list and the switch that turns its check on; subject names what the
// list is matched against.
struct PatternListKey {
  SwitchKey onSwitch;
  const char* listKey;
  char (MG::*listField)[2047];
  const char* subject;
};

inline constexpr PatternListKey kAllowIP = {
    {"UseAllowIP", &MG::UseAllowIP}, "AllowIP", &MG::AllowIP, "connection name"};
inline constexpr PatternListKey kNamingStandard = {{"UseNamingStandard", &MG::UseNamingStandard},
                                                   "NamingStandard", &MG::NamingStandard,
                                                   "channel name"};
inline constexpr const PatternListKey* kPatternLists[] = {&kAllowIP, &kNamingStandard};

// A list switched on without a list, or with an empty one, uses this pattern, which
// matches every name.
inline constexpr char kMatchEverything[] = "*";

// The length of the ';'-separated pattern list to keep so that it holds at most
// capacity characters: list.size() when it fits, else the position of the last ';'
// that fits (0 when none does), so that a pattern is kept whole or dropped whole.
// (No substr: its range check would pull the C++ runtime into the module.)
constexpr std::size_t FitPatternList(std::string_view list, std::size_t capacity) {
  if (list.size() <= capacity) return list.size();
  for (std::size_t i = capacity + 1; i > 0; --i) {
    if (list[i - 1] == ';') return i - 1;
  }
  return 0;
}

// What FitPatternList(list, ...) returning kept drops: the text after the ';' it cut
// at, without leading blanks (the whole list when kept is 0 and it has no ';').
constexpr std::string_view DroppedPatterns(std::string_view list, std::size_t kept) {
  if (kept >= list.size()) return {};
  std::size_t from = list[kept] == ';' ? kept + 1 : kept;
  while (from < list.size() && list[from] == ' ') ++from;
  return std::string_view(list.data() + from, list.size() - from);
}
static_assert(FitPatternList("a;bb;ccc", 8) == 8 && FitPatternList("a;bb;ccc", 7) == 4 &&
              FitPatternList("a;bb;ccc", 4) == 4 && FitPatternList("a;bb;ccc", 3) == 1 &&
              FitPatternList("abc;d", 2) == 0);

// ---- Per-channel files ------------------------------------------------------------
// The per-channel file of each automatic-definition reason: ChadIniFilePath, a base
// name (the queue manager name in lower case, else kChlIniFallbackName), then the
// suffix.
struct ChlIniFileKind {
  MQLONG reason;
  const char* suffix;
};

inline constexpr ChlIniFileKind kChlIniFiles[] = {
    {MQXR_AUTO_CLUSSDR, ".clussdr.ini"},
    {MQXR_AUTO_CLUSRCVR, ".clusrcvr.ini"},
    {MQXR_AUTO_RECEIVER, ".receiver.ini"},
    {MQXR_AUTO_SVRCONN, ".svrconn.ini"},
};

// The section every channel falls back on for its exit keys.
inline constexpr char kChlDefaultSection[] = "default";

// The keys of a channel's section. Partner, ConName and MCAUser are read from the
// channel's own section only; the exit keys also from kChlDefaultSection.
inline constexpr char kPartnerKey[] = "Partner";
inline constexpr char kConNameKey[] = "ConName";
inline constexpr char kMCAUserKey[] = "MCAUser";
inline constexpr char kScyExitKey[] = "ScyExit";
inline constexpr char kScyDataKey[] = "ScyData";
inline constexpr char kMsgExitKey[] = "MsgExit";
inline constexpr char kMsgDataKey[] = "MsgData";
inline constexpr char kSendExitKey[] = "SendExit";
inline constexpr char kSendDataKey[] = "SendData";
inline constexpr char kRcvExitKey[] = "RcvExit";
inline constexpr char kRcvDataKey[] = "RcvData";

// A key of a channel's section and the field of ChannelExitValues it is read into.
struct ChannelFileKey {
  const char* key;
  std::size_t capacity;  // characters the field holds; a longer value is cut
  bool inDefault;        // also read from kChlDefaultSection
  bool patterns;         // a ';'-separated pattern list
  char MG::*setSwitch;   // the override switch under which its value is written; null: always read
};

inline constexpr ChannelFileKey kChannelFileKeys[] = {
    {kPartnerKey, sizeof(ChannelExitValues::Partner) - 1, false, true, nullptr},
    {kConNameKey, sizeof(ChannelExitValues::ConName) - 1, false, false, &MG::SetConnectionName},
    {kMCAUserKey, sizeof(ChannelExitValues::MCAUser) - 1, false, false, &MG::SetMCAUser},
    {kScyExitKey, sizeof(ChannelExitValues::ScyExit) - 1, true, false, &MG::SetSecurityExit},
    {kScyDataKey, sizeof(ChannelExitValues::ScyData) - 1, true, false, &MG::SetSecurityExit},
    {kMsgExitKey, sizeof(ChannelExitValues::MsgExit) - 1, true, false, &MG::SetMessageExit},
    {kMsgDataKey, sizeof(ChannelExitValues::MsgData) - 1, true, false, &MG::SetMessageExit},
    {kSendExitKey, sizeof(ChannelExitValues::SendExit) - 1, true, false, &MG::SetSendExit},
    {kSendDataKey, sizeof(ChannelExitValues::SendData) - 1, true, false, &MG::SetSendExit},
    {kRcvExitKey, sizeof(ChannelExitValues::RcvExit) - 1, true, false, &MG::SetReceiveExit},
    {kRcvDataKey, sizeof(ChannelExitValues::RcvData) - 1, true, false, &MG::SetReceiveExit},
};

// The bit of ChannelExitValues::Unfit that stands for key; 0 for no key of the table.
constexpr unsigned ChannelKeyBit(std::string_view key) {
  for (std::size_t i = 0; i < std::size(kChannelFileKeys); ++i) {
    if (key == kChannelFileKeys[i].key) return 1u << i;
  }
  return 0;
}
static_assert(std::size(kChannelFileKeys) <= sizeof(unsigned) * 8);
