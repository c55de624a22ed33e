// The automatic-definition reasons the exit decides, one row per channel type, and
// what follows from them for the per-channel files. Part of the schema (exit/schema.hpp).
#pragma once

#include <cstddef>
#include <string_view>

#include "common/zetini.hpp"
#include "mq/mqi.hpp"
#include "mq/zetmq.hpp"

// ---- Automatic-definition reasons -----------------------------------------------
// One row per reason the queue manager calls the exit with to define a channel.
struct AutoReasonRow {
  MQLONG reason;
  MQLONG channelType;
  const char* reasonName;  // as the MQ layer names the value
  const char* switchKey;   // the talvek.ini switch that admits the type
  const char* suffix;      // of its per-channel file
  const char* typeWord;    // the channel type on a command line
  const char* typeAlias;   // another accepted spelling, or null
  const char* banner;      // the exit's trace line at level D
  const char* channels;    // the channels in a sentence
  const char* typeKey;     // the suffix of its per-type keys ("AllowIP.<typeKey>")
  // Started by the partner: the queue manager gives the exit the partner's network
  // address alone as the connection name (no host name, no port). Otherwise the
  // connection name is the remote definition's as written there.
  bool inbound;
};

// The MQ layer's name of reason.
constexpr const char* MqReasonName(MQLONG reason) {
  for (const IntStringPair& p : EXIT_REASONS) {
    if (p.value == reason) return p.name;
  }
  return nullptr;
}

inline constexpr AutoReasonRow kAutoReasons[] = {
    {MQXR_AUTO_CLUSSDR, MQCHT_CLUSSDR, MqReasonName(MQXR_AUTO_CLUSSDR), "AllowClusSdr",
     ".clussdr.ini", "CLUSSDR", nullptr, "-*-* MQXR_AUTO_CLUSSDR *-*-\n", "cluster-sender",
     "ClusSdr", false},
    {MQXR_AUTO_CLUSRCVR, MQCHT_CLUSRCVR, MqReasonName(MQXR_AUTO_CLUSRCVR), "AllowClusRcvr",
     ".clusrcvr.ini", "CLUSRCVR", nullptr, "-*-* MQXR_AUTO_CLUSRCVR *-*-\n", "cluster-receiver",
     "ClusRcvr", true},
    {MQXR_AUTO_RECEIVER, MQCHT_RECEIVER, MqReasonName(MQXR_AUTO_RECEIVER), "AllowRcvr",
     ".receiver.ini", "RCVR", "RECEIVER", "-*-* MQXR_AUTO_RECEIVER *-*-\n", "receiver",
     "Rcvr", true},
    {MQXR_AUTO_SVRCONN, MQCHT_SVRCONN, MqReasonName(MQXR_AUTO_SVRCONN), "AllowSvrConn",
     ".svrconn.ini", "SVRCONN", nullptr, "-*-* MQXR_AUTO_SVRCONN *-*-\n", "server-connection",
     "SvrConn", true},
};

// The row of reason, or null for a reason that is no automatic definition.
constexpr const AutoReasonRow* FindAutoReason(MQLONG reason) {
  for (const AutoReasonRow& r : kAutoReasons) {
    if (r.reason == reason) return &r;
  }
  return nullptr;
}

constexpr const AutoReasonRow* FindAutoReasonByChannelType(MQLONG channelType) {
  for (const AutoReasonRow& r : kAutoReasons) {
    if (r.channelType == channelType) return &r;
  }
  return nullptr;
}

// The row whose type word (or its alias) is word, or null.
constexpr const AutoReasonRow* FindAutoReasonByTypeWord(std::string_view word) {
  for (const AutoReasonRow& r : kAutoReasons) {
    if (word == r.typeWord || (r.typeAlias != nullptr && word == r.typeAlias)) return &r;
  }
  return nullptr;
}

// The row whose per-channel file name ends in its suffix, or null.
constexpr const AutoReasonRow* FindAutoReasonBySuffix(std::string_view fileName) {
  for (const AutoReasonRow& r : kAutoReasons) {
    if (fileName.ends_with(r.suffix)) return &r;
  }
  return nullptr;
}

constexpr std::size_t LongestSuffix() {
  std::size_t longest = 0;
  for (const AutoReasonRow& r : kAutoReasons) {
    const std::size_t n = std::string_view(r.suffix).size();
    if (n > longest) longest = n;
  }
  return longest;
}
// Longest per-channel file suffix (".clusrcvr.ini").
inline constexpr std::size_t kLongestChlSuffix = LongestSuffix();

// The base name of a per-channel file when the queue manager's name cannot serve.
inline constexpr char kChlIniFallbackName[] = "talvek";
// The section every channel falls back on for its exit keys.
inline constexpr char kChlDefaultSection[] = "default";

// The longest per-channel directory, its final '/' included: one that leaves room
// for every per-channel file name (a queue manager name and the longest suffix)
// within the file names the configuration engine opens.
inline constexpr std::size_t kMaxChadIniFilePath =
    INI_MAX_FILE_NAME - MQ_Q_MGR_NAME_LENGTH - kLongestChlSuffix;
// The per-channel directory as the exit keeps it (before the check above).
inline constexpr std::size_t kChadIniFilePathSize = INI_MAX_FILE_NAME + 1;
