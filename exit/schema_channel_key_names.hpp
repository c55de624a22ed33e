// The names of the keys of a channel's section in a per-channel file (their rows:
// exit/schema_channel_keys.hpp). Apart, so that the reason rows can name the keys
// that do not apply to a type. Part of the schema (exit/schema.hpp).
#pragma once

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
