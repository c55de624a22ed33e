// The exit's own keys of talvek.ini: each written once here, with the field of the
// block it fills. Read by the configuration (config.cpp) and checked by the
// configuration check (config_check.cpp); header-only, so that a tool can use it
// without the module.
#pragma once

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
