// mq/zetmq: IBM MQ constant values turned into their names for log lines, and two
// small MQ helpers. A lookup returns a constant name, or the value written as a
// number into the caller's buffer (at least 12 bytes), so it never fails.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "common/zetcmn/text.hpp"
#include "mq/mqi.hpp"

struct LogIniFileParms;

inline constexpr int MQ_NAME_BUFFER_MIN = 12;

// ---- Name tables: rows sorted by ascending value, searched by ISA_BinarySearch -------

inline constexpr IntStringPair EXIT_REASONS[] = {
    {MQXR_BEFORE, "MQXR_BEFORE"},
    {MQXR_AFTER, "MQXR_AFTER"},
    {MQXR_CONNECTION, "MQXR_CONNECTION"},
    {MQXR_BEFORE_CONVERT, "MQXR_BEFORE_CONVERT"},
    {MQXR_INIT, "MQXR_INIT"},
    {MQXR_TERM, "MQXR_TERM"},
    {MQXR_MSG, "MQXR_MSG"},
    {MQXR_XMIT, "MQXR_XMIT"},
    {MQXR_SEC_MSG, "MQXR_SEC_MSG"},
    {MQXR_INIT_SEC, "MQXR_INIT_SEC"},
    {MQXR_RETRY, "MQXR_RETRY"},
    {MQXR_AUTO_CLUSSDR, "MQXR_AUTO_CLUSSDR"},
    {MQXR_AUTO_RECEIVER, "MQXR_AUTO_RECEIVER"},
    {MQXR_CLWL_OPEN, "MQXR_CLWL_OPEN"},
    {MQXR_CLWL_PUT, "MQXR_CLWL_PUT"},
    {MQXR_CLWL_MOVE, "MQXR_CLWL_MOVE"},
    {MQXR_CLWL_REPOS, "MQXR_CLWL_REPOS"},
    {MQXR_CLWL_REPOS_MOVE, "MQXR_CLWL_REPOS_MOVE"},
    {MQXR_END_BATCH, "MQXR_END_BATCH"},
    {MQXR_ACK_RECEIVED, "MQXR_ACK_RECEIVED"},
    {MQXR_AUTO_SVRCONN, "MQXR_AUTO_SVRCONN"},
    {MQXR_AUTO_CLUSRCVR, "MQXR_AUTO_CLUSRCVR"},
    {MQXR_SEC_PARMS, "MQXR_SEC_PARMS"},
    {MQXR_PUBLICATION, "MQXR_PUBLICATION"},
    {MQXR_PRECONNECT, "MQXR_PRECONNECT"},
};

inline constexpr IntStringPair EXIT_IDENTIFIERS[] = {
    {MQXT_API_CROSSING_EXIT, "MQXT_API_CROSSING_EXIT"},
    {MQXT_API_EXIT, "MQXT_API_EXIT"},
    {MQXT_CHANNEL_SEC_EXIT, "MQXT_CHANNEL_SEC_EXIT"},
    {MQXT_CHANNEL_MSG_EXIT, "MQXT_CHANNEL_MSG_EXIT"},
    {MQXT_CHANNEL_SEND_EXIT, "MQXT_CHANNEL_SEND_EXIT"},
    {MQXT_CHANNEL_RCV_EXIT, "MQXT_CHANNEL_RCV_EXIT"},
    {MQXT_CHANNEL_MSG_RETRY_EXIT, "MQXT_CHANNEL_MSG_RETRY_EXIT"},
    {MQXT_CHANNEL_AUTO_DEF_EXIT, "MQXT_CHANNEL_AUTO_DEF_EXIT"},
    {MQXT_CLUSTER_WORKLOAD_EXIT, "MQXT_CLUSTER_WORKLOAD_EXIT"},
    {MQXT_PUBSUB_ROUTING_EXIT, "MQXT_PUBSUB_ROUTING_EXIT"},
    {MQXT_PUBLISH_EXIT, "MQXT_PUBLISH_EXIT"},
    {MQXT_PRECONNECT_EXIT, "MQXT_PRECONNECT_EXIT"},
};

// Exit responses (MQXCC_*).
inline constexpr IntStringPair EXIT_RESPONSES[] = {
    {MQXCC_FAILED, "MQXCC_FAILED"},
    {MQXCC_REQUEST_ACK, "MQXCC_REQUEST_ACK"},
    {MQXCC_CLOSE_CHANNEL, "MQXCC_CLOSE_CHANNEL"},
    {MQXCC_SUPPRESS_EXIT, "MQXCC_SUPPRESS_EXIT"},
    {MQXCC_SEND_SEC_MSG, "MQXCC_SEND_SEC_MSG"},
    {MQXCC_SEND_AND_REQUEST_SEC_MSG, "MQXCC_SEND_AND_REQUEST_SEC_MSG"},
    {MQXCC_SKIP_FUNCTION, "MQXCC_SKIP_FUNCTION"},
    {MQXCC_SUPPRESS_FUNCTION, "MQXCC_SUPPRESS_FUNCTION"},
    {MQXCC_OK, "MQXCC_OK"},
};

// API-exit function identifiers (MQXF_*); 17 has no name.
inline constexpr IntStringPair API_FUNCTION_ID[] = {
    {1, "MQXF_INIT"},
    {2, "MQXF_TERM"},
    {3, "MQXF_CONN"},
    {4, "MQXF_CONNX"},
    {5, "MQXF_DISC"},
    {6, "MQXF_OPEN"},
    {7, "MQXF_CLOSE"},
    {8, "MQXF_PUT1"},
    {9, "MQXF_PUT"},
    {10, "MQXF_GET"},
    {11, "MQXF_DATA_CONV_ON_GET"},
    {12, "MQXF_INQ"},
    {13, "MQXF_SET"},
    {14, "MQXF_BEGIN"},
    {15, "MQXF_CMIT"},
    {16, "MQXF_BACK"},
    {18, "MQXF_STAT"},
    {19, "MQXF_CB"},
    {20, "MQXF_CTL"},
    {21, "MQXF_CALLBACK"},
    {22, "MQXF_SUB"},
    {23, "MQXF_SUBRQ"},
    {24, "MQXF_XACLOSE"},
    {25, "MQXF_XACOMMIT"},
    {26, "MQXF_XACOMPLETE"},
    {27, "MQXF_XAEND"},
    {28, "MQXF_XAFORGET"},
    {29, "MQXF_XAOPEN"},
    {30, "MQXF_XAPREPARE"},
    {31, "MQXF_XARECOVER"},
    {32, "MQXF_XAROLLBACK"},
    {33, "MQXF_XASTART"},
    {34, "MQXF_AXREG"},
    {35, "MQXF_AXUNREG"},
};

// Object types (MQOT_*).
inline constexpr IntStringPair OBJECT_TYPES[] = {
    {0, "MQOT_NONE"},
    {1, "MQOT_Q"},
    {2, "MQOT_NAMELIST"},
    {3, "MQOT_PROCESS"},
    {4, "MQOT_STORAGE_CLASS"},
    {5, "MQOT_Q_MGR"},
    {6, "MQOT_CHANNEL"},
    {7, "MQOT_AUTH_INFO"},
    {8, "MQOT_TOPIC"},
    {9, "MQOT_COMM_INFO"},
    {10, "MQOT_CF_STRUC"},
    {11, "MQOT_LISTENER"},
    {12, "MQOT_SERVICE"},
    {999, "MQOT_RESERVED_1"},
    {1001, "MQOT_ALL"},
    {1002, "MQOT_ALIAS_Q"},
    {1003, "MQOT_MODEL_Q"},
    {1004, "MQOT_LOCAL_Q"},
    {1005, "MQOT_REMOTE_Q"},
    {1007, "MQOT_SENDER_CHANNEL"},
    {1008, "MQOT_SERVER_CHANNEL"},
    {1009, "MQOT_REQUESTER_CHANNEL"},
    {1010, "MQOT_RECEIVER_CHANNEL"},
    {1011, "MQOT_CURRENT_CHANNEL"},
    {1012, "MQOT_SAVED_CHANNEL"},
    {1013, "MQOT_SVRCONN_CHANNEL"},
    {1014, "MQOT_CLNTCONN_CHANNEL"},
    {1015, "MQOT_SHORT_CHANNEL"},
    {1016, "MQOT_CHLAUTH"},
    {1017, "MQOT_REMOTE_Q_MGR_NAME"},
    {1019, "MQOT_PROT_POLICY"},
    {1020, "MQOT_TT_CHANNEL"},
    {1021, "MQOT_AMQP_CHANNEL"},
    {1022, "MQOT_AUTH_REC"},
};

// Operation codes of the transmission segment header; the names are our own. The
// requests 0x81..0x8F and 0xA1..0xAA have their replies 0x10 higher, named with
// "_REPLY" appended (checked below).
inline constexpr IntStringPair TSH_OPERATIONS[] = {
    {0x01, "MQ_CLNT_CHL_INITIAL"},
    {0x02, "MQ_CLNT_CHL_RESYNC"},
    {0x03, "MQ_CLNT_CHL_RESET"},
    {0x04, "MQ_CLNT_CHL_MESSAGE"},
    {0x05, "MQ_CLNT_CHL_STATUS"},
    {0x06, "MQ_CLNT_CHL_SECURITY"},
    {0x07, "MQ_CLNT_CHL_PING"},
    {0x08, "MQ_CLNT_CHL_USERID"},
    {0x09, "MQ_CLNT_CHL_HEARTBEAT"},
    {0x0A, "MQ_CLNT_CHL_CONAUTH_INFO"},
    {0x0B, "MQ_CLNT_CHL_RENEGOTIATE_DATA"},
    {0x0C, "MQ_CLNT_CHL_SOCKET_ACTION"},
    {0x0D, "MQ_CLNT_CHL_ASYNC_MESSAGE"},
    {0x0E, "MQ_CLNT_CHL_REQUEST_MSGS"},
    {0x0F, "MQ_CLNT_CHL_NOTIFICATION"},
    {0x81, "MQ_CLNT_CHL_MQCONN"},
    {0x82, "MQ_CLNT_CHL_MQDISC"},
    {0x83, "MQ_CLNT_CHL_MQOPEN"},
    {0x84, "MQ_CLNT_CHL_MQCLOSE"},
    {0x85, "MQ_CLNT_CHL_MQGET"},
    {0x86, "MQ_CLNT_CHL_MQPUT"},
    {0x87, "MQ_CLNT_CHL_MQPUT1"},
    {0x88, "MQ_CLNT_CHL_MQSET"},
    {0x89, "MQ_CLNT_CHL_MQINQ"},
    {0x8A, "MQ_CLNT_CHL_MQCMIT"},
    {0x8B, "MQ_CLNT_CHL_MQBACK"},
    {0x8C, "MQ_CLNT_CHL_SPI"},
    {0x8D, "MQ_CLNT_CHL_MQSTAT"},
    {0x8E, "MQ_CLNT_CHL_MQSUB"},
    {0x8F, "MQ_CLNT_CHL_MQSUBRQ"},
    {0x91, "MQ_CLNT_CHL_MQCONN_REPLY"},
    {0x92, "MQ_CLNT_CHL_MQDISC_REPLY"},
    {0x93, "MQ_CLNT_CHL_MQOPEN_REPLY"},
    {0x94, "MQ_CLNT_CHL_MQCLOSE_REPLY"},
    {0x95, "MQ_CLNT_CHL_MQGET_REPLY"},
    {0x96, "MQ_CLNT_CHL_MQPUT_REPLY"},
    {0x97, "MQ_CLNT_CHL_MQPUT1_REPLY"},
    {0x98, "MQ_CLNT_CHL_MQSET_REPLY"},
    {0x99, "MQ_CLNT_CHL_MQINQ_REPLY"},
    {0x9A, "MQ_CLNT_CHL_MQCMIT_REPLY"},
    {0x9B, "MQ_CLNT_CHL_MQBACK_REPLY"},
    {0x9C, "MQ_CLNT_CHL_SPI_REPLY"},
    {0x9D, "MQ_CLNT_CHL_MQSTAT_REPLY"},
    {0x9E, "MQ_CLNT_CHL_MQSUB_REPLY"},
    {0x9F, "MQ_CLNT_CHL_MQSUBRQ_REPLY"},
    {0xA1, "MQ_CLNT_CHL_XA_START"},
    {0xA2, "MQ_CLNT_CHL_XA_END"},
    {0xA3, "MQ_CLNT_CHL_XA_OPEN"},
    {0xA4, "MQ_CLNT_CHL_XA_CLOSE"},
    {0xA5, "MQ_CLNT_CHL_XA_PREPARE"},
    {0xA6, "MQ_CLNT_CHL_XA_COMMIT"},
    {0xA7, "MQ_CLNT_CHL_XA_ROLLBACK"},
    {0xA8, "MQ_CLNT_CHL_XA_FORGET"},
    {0xA9, "MQ_CLNT_CHL_XA_RECOVER"},
    {0xAA, "MQ_CLNT_CHL_XA_COMPLETE"},
    {0xB1, "MQ_CLNT_CHL_XA_START_REPLY"},
    {0xB2, "MQ_CLNT_CHL_XA_END_REPLY"},
    {0xB3, "MQ_CLNT_CHL_XA_OPEN_REPLY"},
    {0xB4, "MQ_CLNT_CHL_XA_CLOSE_REPLY"},
    {0xB5, "MQ_CLNT_CHL_XA_PREPARE_REPLY"},
    {0xB6, "MQ_CLNT_CHL_XA_COMMIT_REPLY"},
    {0xB7, "MQ_CLNT_CHL_XA_ROLLBACK_REPLY"},
    {0xB8, "MQ_CLNT_CHL_XA_FORGET_REPLY"},
    {0xB9, "MQ_CLNT_CHL_XA_RECOVER_REPLY"},
    {0xBA, "MQ_CLNT_CHL_XA_COMPLETE_REPLY"},
    {0xC1, "MQ_CLNT_CHL_SPI_CAN_WAIT"},
    {0xD1, "MQ_CLNT_CHL_SPI_CAN_WAIT_REPLY"},
};

inline constexpr int EXIT_REASONS_SIZE = static_cast<int>(std::size(EXIT_REASONS));
inline constexpr int EXIT_IDENTIFIERS_SIZE = static_cast<int>(std::size(EXIT_IDENTIFIERS));
inline constexpr int EXIT_RESPONSES_SIZE = static_cast<int>(std::size(EXIT_RESPONSES));
inline constexpr int API_FUNCTION_ID_SIZE = static_cast<int>(std::size(API_FUNCTION_ID));
inline constexpr int OBJECT_TYPES_SIZE = static_cast<int>(std::size(OBJECT_TYPES));
inline constexpr int TSH_OPERATIONS_SIZE = static_cast<int>(std::size(TSH_OPERATIONS));

// True when the values of table ascend strictly, as ISA_BinarySearch requires.
template <std::size_t N>
constexpr bool IsSortedByValue(const IntStringPair (&table)[N]) {
  for (std::size_t i = 1; i < N; ++i) {
    if (table[i - 1].value >= table[i].value) return false;
  }
  return true;
}

namespace zetmq_detail {

// The index of the row of value in table, or -1.
template <std::size_t N>
constexpr int RowOf(const IntStringPair (&table)[N], int value) {
  for (std::size_t i = 0; i < N; ++i) {
    if (table[i].value == value) return static_cast<int>(i);
  }
  return -1;
}

// True when the rows first..last exist, each named "MQ_CLNT_CHL_" and a suffix, and
// each has its reply 0x10 higher named with "_REPLY" appended.
consteval bool TshRequestsHaveReplies(int first, int last) {
  constexpr std::string_view kPrefix = "MQ_CLNT_CHL_";
  for (int v = first; v <= last; ++v) {
    int request = RowOf(TSH_OPERATIONS, v);
    int reply = RowOf(TSH_OPERATIONS, v + 0x10);
    if (request < 0 || reply < 0) return false;
    std::string_view req(TSH_OPERATIONS[request].name);
    std::string_view rep(TSH_OPERATIONS[reply].name);
    if (req.substr(0, kPrefix.size()) != kPrefix || rep.size() != req.size() + 6 ||
        rep.substr(0, req.size()) != req || rep.substr(req.size()) != "_REPLY") {
      return false;
    }
  }
  return true;
}

}  // namespace zetmq_detail

static_assert(EXIT_REASONS_SIZE == 25 && IsSortedByValue(EXIT_REASONS));
static_assert(EXIT_IDENTIFIERS_SIZE == 12 && IsSortedByValue(EXIT_IDENTIFIERS));
static_assert(EXIT_RESPONSES_SIZE == 9 && IsSortedByValue(EXIT_RESPONSES));
static_assert(API_FUNCTION_ID_SIZE == 34 && IsSortedByValue(API_FUNCTION_ID));
static_assert(OBJECT_TYPES_SIZE == 34 && IsSortedByValue(OBJECT_TYPES));
static_assert(TSH_OPERATIONS_SIZE == 67 && IsSortedByValue(TSH_OPERATIONS));
static_assert(zetmq_detail::TshRequestsHaveReplies(0x81, 0x8F) &&
              zetmq_detail::TshRequestsHaveReplies(0xA1, 0xAA) &&
              zetmq_detail::TshRequestsHaveReplies(0xC1, 0xC1));

// ---- Lookups ---------------------------------------------------------------------------
// Each returns the constant name of value, or buffer (REQUIRES: at least 12 bytes)
// holding value as "%d" ("0x%X" for GetTSHOperation). buffer is written only when
// the value has no name.

const char* GetChannelType(MQLONG value, char* buffer);
const char* GetExitReason(MQLONG value, char* buffer);
const char* GetExitId(MQLONG value, char* buffer);
const char* GetExitResponse(MQLONG value, char* buffer);
// The name of an exit response, or null for a value with none.
constexpr const char* ExitResponseName(MQLONG value) {
  for (const IntStringPair& p : EXIT_RESPONSES) {
    if (p.value == value) return p.name;
  }
  return nullptr;
}
const char* GetExitResponse2(MQLONG value, char* buffer);  // single flags only
const char* GetAPICallerType(MQLONG value, char* buffer);
const char* GetEnvironment(MQLONG value, char* buffer);
const char* GetFunctionId(MQLONG value, char* buffer);
const char* GetObjType(MQLONG value, char* buffer);
const char* GetTSHOperation(MQLONG value, char* buffer);  // "0x%X" fallback

// 1 if the text starts with a character of MQ object names (ASCII letter or digit,
// '.', '_', '/', '%'), else 0 (also for an empty text).
int IsQueueName(const char* text);
// dest (kExtractedPathSize characters) receives the 32 characters of blank-padded
// exit data up to and including its last '/', NUL-filled to kExtractedPathSize
// characters; untouched when there is no '/'. Always 0.
inline constexpr std::size_t kExtractedPathSize = 512;
int ExtractPathFromExitData(char* dest, const char* exitData, const LogIniFileParms* parms);
