// mq/mqcd_fields: every field of the channel definition MQCD (mq/mqi.hpp) by its
// name, in layout order, with its offset, its width and the kind of value it holds,
// for the tools that show a definition field by field. Each row is taken from the
// layout itself, and the table is checked to cover every byte of it.
#pragma once

#include <cstddef>
#include <iterator>
#include <type_traits>

#include "mq/mqi.hpp"

// What a field holds, from its type in the layout.
enum class MqcdFieldKind {
  kChars,    // MQCHAR[n]: blank-padded text
  kLong,     // MQLONG
  kLongs,    // MQLONG[n]
  kPointer,  // MQPTR
  kBytes,    // MQBYTE[n]: binary
};

struct MqcdField {
  const char* name;  // the member's name
  std::size_t offset;
  std::size_t size;
  std::size_t align;  // of the member's type
  MqcdFieldKind kind;
};

namespace zetmq_detail {

template <typename T>
constexpr MqcdFieldKind MqcdKindOf() {
  using Element = std::remove_extent_t<T>;
  if constexpr (std::is_same_v<T, MQPTR>) {
    return MqcdFieldKind::kPointer;
  } else if constexpr (std::is_same_v<T, MQLONG>) {
    return MqcdFieldKind::kLong;
  } else {
    static_assert(std::is_array_v<T>, "an MQCD member is a pointer, an MQLONG or an array");
    static_assert(std::is_same_v<Element, MQCHAR> || std::is_same_v<Element, MQLONG> ||
                  std::is_same_v<Element, MQBYTE>);
    if constexpr (std::is_same_v<Element, MQCHAR>) return MqcdFieldKind::kChars;
    if constexpr (std::is_same_v<Element, MQLONG>) return MqcdFieldKind::kLongs;
    return MqcdFieldKind::kBytes;
  }
}

}  // namespace zetmq_detail

#define ZETMQ_MQCD_FIELD(member)                                                       \
  {#member, offsetof(MQCD, member), sizeof(MQCD::member), alignof(decltype(MQCD::member)), \
   zetmq_detail::MqcdKindOf<decltype(MQCD::member)>()}

// Every field of the definition, in layout order.
inline constexpr MqcdField MQCD_FIELDS[] = {
    ZETMQ_MQCD_FIELD(ChannelName),
    ZETMQ_MQCD_FIELD(Version),
    ZETMQ_MQCD_FIELD(ChannelType),
    ZETMQ_MQCD_FIELD(TransportType),
    ZETMQ_MQCD_FIELD(Desc),
    ZETMQ_MQCD_FIELD(QMgrName),
    ZETMQ_MQCD_FIELD(XmitQName),
    ZETMQ_MQCD_FIELD(ShortConnectionName),
    ZETMQ_MQCD_FIELD(MCAName),
    ZETMQ_MQCD_FIELD(ModeName),
    ZETMQ_MQCD_FIELD(TpName),
    ZETMQ_MQCD_FIELD(BatchSize),
    ZETMQ_MQCD_FIELD(DiscInterval),
    ZETMQ_MQCD_FIELD(ShortRetryCount),
    ZETMQ_MQCD_FIELD(ShortRetryInterval),
    ZETMQ_MQCD_FIELD(LongRetryCount),
    ZETMQ_MQCD_FIELD(LongRetryInterval),
    ZETMQ_MQCD_FIELD(SecurityExit),
    ZETMQ_MQCD_FIELD(MsgExit),
    ZETMQ_MQCD_FIELD(SendExit),
    ZETMQ_MQCD_FIELD(ReceiveExit),
    ZETMQ_MQCD_FIELD(SeqNumberWrap),
    ZETMQ_MQCD_FIELD(MaxMsgLength),
    ZETMQ_MQCD_FIELD(PutAuthority),
    ZETMQ_MQCD_FIELD(DataConversion),
    ZETMQ_MQCD_FIELD(SecurityUserData),
    ZETMQ_MQCD_FIELD(MsgUserData),
    ZETMQ_MQCD_FIELD(SendUserData),
    ZETMQ_MQCD_FIELD(ReceiveUserData),
    ZETMQ_MQCD_FIELD(UserIdentifier),
    ZETMQ_MQCD_FIELD(Password),
    ZETMQ_MQCD_FIELD(MCAUserIdentifier),
    ZETMQ_MQCD_FIELD(MCAType),
    ZETMQ_MQCD_FIELD(ConnectionName),
    ZETMQ_MQCD_FIELD(RemoteUserIdentifier),
    ZETMQ_MQCD_FIELD(RemotePassword),
    ZETMQ_MQCD_FIELD(MsgRetryExit),
    ZETMQ_MQCD_FIELD(MsgRetryUserData),
    ZETMQ_MQCD_FIELD(MsgRetryCount),
    ZETMQ_MQCD_FIELD(MsgRetryInterval),
    ZETMQ_MQCD_FIELD(HeartbeatInterval),
    ZETMQ_MQCD_FIELD(BatchInterval),
    ZETMQ_MQCD_FIELD(NonPersistentMsgSpeed),
    ZETMQ_MQCD_FIELD(StrucLength),
    ZETMQ_MQCD_FIELD(ExitNameLength),
    ZETMQ_MQCD_FIELD(ExitDataLength),
    ZETMQ_MQCD_FIELD(MsgExitsDefined),
    ZETMQ_MQCD_FIELD(SendExitsDefined),
    ZETMQ_MQCD_FIELD(ReceiveExitsDefined),
    ZETMQ_MQCD_FIELD(MsgExitPtr),
    ZETMQ_MQCD_FIELD(MsgUserDataPtr),
    ZETMQ_MQCD_FIELD(SendExitPtr),
    ZETMQ_MQCD_FIELD(SendUserDataPtr),
    ZETMQ_MQCD_FIELD(ReceiveExitPtr),
    ZETMQ_MQCD_FIELD(ReceiveUserDataPtr),
    ZETMQ_MQCD_FIELD(ClusterPtr),
    ZETMQ_MQCD_FIELD(ClustersDefined),
    ZETMQ_MQCD_FIELD(NetworkPriority),
    ZETMQ_MQCD_FIELD(LongMCAUserIdLength),
    ZETMQ_MQCD_FIELD(LongRemoteUserIdLength),
    ZETMQ_MQCD_FIELD(LongMCAUserIdPtr),
    ZETMQ_MQCD_FIELD(LongRemoteUserIdPtr),
    ZETMQ_MQCD_FIELD(MCASecurityId),
    ZETMQ_MQCD_FIELD(RemoteSecurityId),
    ZETMQ_MQCD_FIELD(SSLCipherSpec),
    ZETMQ_MQCD_FIELD(SSLPeerNamePtr),
    ZETMQ_MQCD_FIELD(SSLPeerNameLength),
    ZETMQ_MQCD_FIELD(SSLClientAuth),
    ZETMQ_MQCD_FIELD(KeepAliveInterval),
    ZETMQ_MQCD_FIELD(LocalAddress),
    ZETMQ_MQCD_FIELD(BatchHeartbeat),
    ZETMQ_MQCD_FIELD(HdrCompList),
    ZETMQ_MQCD_FIELD(MsgCompList),
    ZETMQ_MQCD_FIELD(CLWLChannelRank),
    ZETMQ_MQCD_FIELD(CLWLChannelPriority),
    ZETMQ_MQCD_FIELD(CLWLChannelWeight),
    ZETMQ_MQCD_FIELD(ChannelMonitoring),
    ZETMQ_MQCD_FIELD(ChannelStatistics),
    ZETMQ_MQCD_FIELD(SharingConversations),
    ZETMQ_MQCD_FIELD(PropertyControl),
    ZETMQ_MQCD_FIELD(MaxInstances),
    ZETMQ_MQCD_FIELD(MaxInstancesPerClient),
    ZETMQ_MQCD_FIELD(ClientChannelWeight),
    ZETMQ_MQCD_FIELD(ConnectionAffinity),
    ZETMQ_MQCD_FIELD(BatchDataLimit),
    ZETMQ_MQCD_FIELD(UseDLQ),
    ZETMQ_MQCD_FIELD(DefReconnect),
    ZETMQ_MQCD_FIELD(CertificateLabel),
    ZETMQ_MQCD_FIELD(SPLProtection),
};

#undef ZETMQ_MQCD_FIELD

namespace zetmq_detail {

constexpr std::size_t AlignUp(std::size_t n, std::size_t align) {
  return (n + align - 1) / align * align;
}

// True when the rows follow the layout without a gap but its alignment padding,
// from offset 0 to the end of the structure: no field is missing or out of order.
constexpr bool MqcdFieldsCoverLayout() {
  std::size_t end = 0;
  for (const MqcdField& f : MQCD_FIELDS) {
    if (f.offset != AlignUp(end, f.align)) return false;
    end = f.offset + f.size;
  }
  return AlignUp(end, alignof(MQCD)) == sizeof(MQCD);
}

}  // namespace zetmq_detail

static_assert(zetmq_detail::MqcdFieldsCoverLayout(),
              "MQCD_FIELDS names every field of MQCD in layout order");
