#include "mq/zetmq.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/zetio.hpp"

namespace {

constexpr char kUnit[] = "mq/zetmq";

// The exit data text.
constexpr std::size_t kExitDataSize = MQ_EXIT_DATA_LENGTH;

// The longest result, "-2147483648", is 11 characters plus the NUL, exactly MQ_NAME_BUFFER_MIN.
const char* Number(MQLONG value, char* buffer) {
  std::snprintf(buffer, MQ_NAME_BUFFER_MIN, "%d", static_cast<int>(value));
  return buffer;
}

// N is deduced from the array, so the search bound follows the table when rows are added.
template <std::size_t N>
const char* FromTable(const IntStringPair (&table)[N], MQLONG value, char* buffer) {
  int row = ISA_BinarySearch(value, table, static_cast<int>(N));
  return row >= 0 ? table[row].name : Number(value, buffer);
}

constexpr bool IsAsciiAlnum(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

const char* GetChannelType(MQLONG value, char* buffer) {
  switch (value) {
    case MQCHT_SENDER: return "MQCHT_SENDER";
    case MQCHT_SERVER: return "MQCHT_SERVER";
    case MQCHT_RECEIVER: return "MQCHT_RECEIVER";
    case MQCHT_REQUESTER: return "MQCHT_REQUESTER";
    case MQCHT_ALL: return "MQCHT_ALL";
    case MQCHT_CLNTCONN: return "MQCHT_CLNTCONN";
    case MQCHT_SVRCONN: return "MQCHT_SVRCONN";
    case MQCHT_CLUSRCVR: return "MQCHT_CLUSRCVR";
    case MQCHT_CLUSSDR: return "MQCHT_CLUSSDR";
    case MQCHT_MQTT: return "MQCHT_MQTT";
    case MQCHT_AMQP: return "MQCHT_AMQP";
    default: return Number(value, buffer);
  }
}

const char* GetExitReason(MQLONG value, char* buffer) {
  return FromTable(EXIT_REASONS, value, buffer);
}

const char* GetExitId(MQLONG value, char* buffer) {
  return FromTable(EXIT_IDENTIFIERS, value, buffer);
}

const char* GetExitResponse(MQLONG value, char* buffer) {
  return FromTable(EXIT_RESPONSES, value, buffer);
}

// Matches whole values, so a combination such as 4 + 8 comes out as "12". Zero has four names in
// mqi.hpp and is shown as MQXR2_USE_AGENT_BUFFER.
const char* GetExitResponse2(MQLONG value, char* buffer) {
  switch (value) {
    case MQXCC_FAILED: return "MQXCC_FAILED";
    case MQXCC_REQUEST_ACK: return "MQXCC_REQUEST_ACK";
    case MQXR2_USE_AGENT_BUFFER: return "MQXR2_USE_AGENT_BUFFER";
    case MQXR2_PUT_WITH_DEF_USERID: return "MQXR2_PUT_WITH_DEF_USERID";
    case MQXR2_PUT_WITH_MSG_USERID: return "MQXR2_PUT_WITH_MSG_USERID";
    case MQXR2_USE_EXIT_BUFFER: return "MQXR2_USE_EXIT_BUFFER";
    case MQXR2_CONTINUE_CHAIN: return "MQXR2_CONTINUE_CHAIN";
    case MQXR2_SUPPRESS_CHAIN: return "MQXR2_SUPPRESS_CHAIN";
    case MQXR2_DYNAMIC_CACHE: return "MQXR2_DYNAMIC_CACHE";
    default: return Number(value, buffer);
  }
}

const char* GetAPICallerType(MQLONG value, char* buffer) {
  switch (value) {
    case MQXACT_EXTERNAL: return "MQXACT_EXTERNAL";
    case MQXACT_INTERNAL: return "MQXACT_INTERNAL";
    default: return Number(value, buffer);
  }
}

const char* GetEnvironment(MQLONG value, char* buffer) {
  switch (value) {
    case MQXE_OTHER: return "MQXE_OTHER";
    case MQXE_MCA: return "MQXE_MCA";
    case MQXE_MCA_SVRCONN: return "MQXE_MCA_SVRCONN";
    case MQXE_COMMAND_SERVER: return "MQXE_COMMAND_SERVER";
    case MQXE_MQSC: return "MQXE_MQSC";
    case MQXE_MCA_CLNTCONN: return "MQXE_MCA_CLNTCONN";
    default: return Number(value, buffer);
  }
}

const char* GetFunctionId(MQLONG value, char* buffer) {
  return FromTable(API_FUNCTION_ID, value, buffer);
}

const char* GetObjType(MQLONG value, char* buffer) {
  return FromTable(OBJECT_TYPES, value, buffer);
}

// Doesn't use FromTable because its fallback is hexadecimal: 0x85 gives "MQ_CLNT_CHL_MQGET", 0x10
// gives "0x10" and -1 gives "0xFFFFFFFF".
const char* GetTSHOperation(MQLONG value, char* buffer) {
  int row = ISA_BinarySearch(value, TSH_OPERATIONS, TSH_OPERATIONS_SIZE);
  if (row >= 0) return TSH_OPERATIONS[row].name;
  // Negative values show their 32-bit two's complement.
  std::snprintf(buffer, MQ_NAME_BUFFER_MIN, "0x%X",
                static_cast<unsigned int>(static_cast<std::uint32_t>(value)));
  return buffer;
}

int IsQueueName(const char* text) {
  unsigned char c = static_cast<unsigned char>(text[0]);
  return (IsAsciiAlnum(c) || c == '.' || c == '_' || c == '/' || c == '%') ? 1 : 0;
}

int ExtractPathFromExitData(char* dest, const char* exitData, const LogIniFileParms* parms) {
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "ExtractPathFromExitData()\n");
  char work[kExitDataSize + 1];
  std::memcpy(work, exitData, kExitDataSize);
  work[kExitDataSize] = '\0';
  char* slash = std::strrchr(work, '/');
  if (slash == nullptr) return 0;
  slash[1] = '\0';
  std::size_t n = static_cast<std::size_t>(slash + 1 - work);
  std::memcpy(dest, work, n);
  static_assert(kExitDataSize < kExtractedPathSize);
  std::memset(dest + n, 0, kExtractedPathSize - n);
  return 0;
}
