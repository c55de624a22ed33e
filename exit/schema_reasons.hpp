// The automatic-definition reasons the exit decides, one row per channel type, and
// what follows from them for the per-channel files. Part of the schema (exit/schema.hpp).
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "common/zetini.hpp"
#include "exit/schema_channel_key_names.hpp"
#include "mq/mqi.hpp"
#include "mq/zetmq.hpp"

// ---- Automatic-definition reasons -----------------------------------------------
// A key of a channel's section that does not apply to a type, and what it is in a
// sentence ("a message exit"). (The key as a view: the sanitizer build cannot
// compare the address of a key's name with null at compile time.)
struct KeyNotForType {
  std::string_view key;  // empty: none
  const char* what;
};
inline constexpr std::size_t kMaxKeysNotForType = 2;

// One row per reason the queue manager calls the exit with to define a channel, and
// so per channel type: what the exit, lint and the tools know of a type is here.
struct AutoReasonRow {
  MQLONG reason;
  MQLONG channelType;
  const char* reasonName;  // as the MQ layer names the value
  const char* switchKey;   // the talvek.ini switch that admits the type
  const char* suffix;      // of its per-channel file (".<file word>.ini", FileWord)
  const char* typeWord;    // the channel type on a command line
  const char* typeAlias;   // another accepted spelling, or null
  const char* banner;      // the exit's trace line at level D
  const char* channels;    // the channels in a sentence
  const char* typeKey;     // the suffix of its per-type keys ("AllowIP.<typeKey>")
  // Started by the partner: the queue manager gives the exit the partner's network
  // address alone as the connection name (no host name, no port). Otherwise the
  // connection name is the remote definition's as written there.
  bool inbound;
  bool cluster;     // a cluster channel: a suppressed one cannot start, and channel
                    // authentication records do not decide its connection name
  bool remoteUser;  // the channel has a remote user, and its partner name is the
                    // client's logged-on user identifier, not a queue manager name
  // The keys of a channel's section that do not apply to the type (key empty: none).
  KeyNotForType notForType[kMaxKeysNotForType];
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
     "ClusSdr", false, true, false, {}},
    {MQXR_AUTO_CLUSRCVR, MQCHT_CLUSRCVR, MqReasonName(MQXR_AUTO_CLUSRCVR), "AllowClusRcvr",
     ".clusrcvr.ini", "CLUSRCVR", nullptr, "-*-* MQXR_AUTO_CLUSRCVR *-*-\n", "cluster-receiver",
     "ClusRcvr", true, true, false, {}},
    {MQXR_AUTO_RECEIVER, MQCHT_RECEIVER, MqReasonName(MQXR_AUTO_RECEIVER), "AllowRcvr",
     ".receiver.ini", "RCVR", "RECEIVER", "-*-* MQXR_AUTO_RECEIVER *-*-\n", "receiver",
     "Rcvr", true, false, false, {}},
    {MQXR_AUTO_SVRCONN, MQCHT_SVRCONN, MqReasonName(MQXR_AUTO_SVRCONN), "AllowSvrConn",
     ".svrconn.ini", "SVRCONN", nullptr, "-*-* MQXR_AUTO_SVRCONN *-*-\n", "server-connection",
     "SvrConn", true, false, true, {{kMsgExitKey, "a message exit"}}},
};
inline constexpr std::size_t kAutoReasonCount = std::size(kAutoReasons);

// The word of type's per-channel files: its suffix without the '.' and ".ini"
// ("svrconn" for ".svrconn.ini").
constexpr std::string_view FileWord(const AutoReasonRow& type) {
  const std::string_view suffix(type.suffix);
  return std::string_view(suffix.data() + 1, suffix.size() - 5);
}

// Every suffix is ".<word>.ini"; every reason is one the MQ layer names.
constexpr bool AutoReasonsConsistent() {
  for (const AutoReasonRow& r : kAutoReasons) {
    const std::string_view suffix(r.suffix);
    if (suffix.size() < 6 || suffix[0] != '.' || !suffix.ends_with(".ini") ||
        FileWord(r).find('.') != std::string_view::npos || r.reasonName == nullptr) {
      return false;
    }
  }
  return true;
}
static_assert(AutoReasonsConsistent());

// A sentence's list of types, built at compile time from the rows.
inline constexpr std::size_t kTypeListSize = 160;
struct TypeList {
  char text[kTypeListSize];
  bool fits;
};

// The word (a column of the row) of each type that pick keeps, non-cluster types
// first and each in row order, as "a, b and c" with last (" and ", " or ") before
// the last one: "receiver, server-connection and cluster-receiver".
template <typename Pick>
constexpr TypeList JoinTypes(Pick pick, const char* AutoReasonRow::*word, const char* last) {
  TypeList out{};
  out.fits = true;
  const AutoReasonRow* picked[kAutoReasonCount] = {};
  std::size_t n = 0;
  for (bool cluster : {false, true}) {
    for (const AutoReasonRow& r : kAutoReasons) {
      if (r.cluster == cluster && pick(r)) picked[n++] = &r;
    }
  }
  std::size_t w = 0;
  const auto put = [&](std::string_view s) {
    for (char c : s) {
      if (w + 1 >= kTypeListSize) {
        out.fits = false;
        return;
      }
      out.text[w++] = c;
    }
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) put(i + 1 == n ? last : ", ");
    put(picked[i]->*word);
  }
  out.text[w] = '\0';
  return out;
}

// Every type whose connection name is the partner's address alone, and every one
// whose connection name is the remote definition's as written there.
inline constexpr TypeList kInboundChannels =
    JoinTypes([](const AutoReasonRow& r) { return r.inbound; }, &AutoReasonRow::channels, " and ");
inline constexpr TypeList kAsDefinedChannels =
    JoinTypes([](const AutoReasonRow& r) { return !r.inbound; }, &AutoReasonRow::channels, " or ");
static_assert(kInboundChannels.fits && kAsDefinedChannels.fits);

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
