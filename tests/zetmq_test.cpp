// MQ value names: table and case lookups with their numeric fallbacks, the queue
// name test and the directory taken from exit data.
#include "mq/zetmq.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "common/fixed.hpp"
#include "common/zetio.hpp"
#include "tests/support.hpp"

namespace {

// The tables must stay sorted for the binary search; checked where they are used.
static_assert(IsSortedByValue(EXIT_REASONS) && IsSortedByValue(EXIT_IDENTIFIERS) &&
              IsSortedByValue(API_FUNCTION_ID) && IsSortedByValue(OBJECT_TYPES) &&
              IsSortedByValue(TSH_OPERATIONS));
// Adding or removing a row stops the build here until the count is changed. The expected lists
// further down need the same change, since their sizes are compared with these at run time.
static_assert(EXIT_REASONS_SIZE == 25 && EXIT_IDENTIFIERS_SIZE == 12 &&
              API_FUNCTION_ID_SIZE == 34 && OBJECT_TYPES_SIZE == 34 && TSH_OPERATIONS_SIZE == 67);

using Lookup = const char* (*)(MQLONG, char*);

// One lookup call and its answer. The function's name is kept as text beside the pointer because
// failure messages need it.
struct NameCase {
  const char* lookup;
  Lookup fn;
  MQLONG value;
  const char* expected;
  bool named;  // false: the answer is the caller's buffer
};

// Fills the first two members of a NameCase from one word: FN(GetExitId) becomes "GetExitId",
// GetExitId. The text and the function can't drift apart this way.
#define FN(f) #f, f

// The values favour edges: the ends of a table, gaps such as 17 between MQXF_BACK and MQXF_STAT,
// negatives and INT32_MIN. Unnamed values come back in decimal, except from GetTSHOperation, which
// gives upper-case hexadecimal of the unsigned 32-bit value: 144 becomes "0x90" and -1 becomes
// "0xFFFFFFFF".
const NameCase kCases[] = {
    {FN(GetExitReason), 28, "MQXR_AUTO_CLUSRCVR", true},
    {FN(GetExitReason), 27, "MQXR_AUTO_SVRCONN", true},
    {FN(GetExitReason), 1, "MQXR_BEFORE", true},
    {FN(GetExitReason), 31, "MQXR_PRECONNECT", true},
    {FN(GetExitReason), 5, "5", false},
    {FN(GetExitReason), 32, "32", false},
    {FN(GetExitReason), 0, "0", false},
    {FN(GetExitReason), -1, "-1", false},
    {FN(GetExitReason), INT32_MIN, "-2147483648", false},
    {FN(GetExitId), 16, "MQXT_CHANNEL_AUTO_DEF_EXIT", true},
    {FN(GetExitId), 23, "MQXT_PRECONNECT_EXIT", true},
    {FN(GetExitId), 17, "17", false},
    {FN(GetExitId), 3, "3", false},
    {FN(GetExitResponse), -6, "MQXCC_CLOSE_CHANNEL", true},
    {FN(GetExitResponse), -8, "MQXCC_FAILED", true},
    {FN(GetExitResponse), 0, "MQXCC_OK", true},
    {FN(GetExitResponse), -9, "-9", false},
    {FN(GetExitResponse), 1, "1", false},
    {FN(GetExitResponse2), 0, "MQXR2_USE_AGENT_BUFFER", true},
    {FN(GetExitResponse2), 32, "MQXR2_DYNAMIC_CACHE", true},
    {FN(GetExitResponse2), -7, "MQXCC_REQUEST_ACK", true},
    {FN(GetExitResponse2), 5, "5", false},
    {FN(GetExitResponse2), -1, "-1", false},
    {FN(GetChannelType), 1, "MQCHT_SENDER", true},
    {FN(GetChannelType), 11, "MQCHT_AMQP", true},
    {FN(GetChannelType), 0, "0", false},
    {FN(GetChannelType), 12, "12", false},
    {FN(GetChannelType), -9, "-9", false},
    {FN(GetAPICallerType), 2, "MQXACT_INTERNAL", true},
    {FN(GetAPICallerType), 3, "3", false},
    {FN(GetEnvironment), 0, "MQXE_OTHER", true},
    {FN(GetEnvironment), 5, "MQXE_MCA_CLNTCONN", true},
    {FN(GetEnvironment), -1, "-1", false},
    {FN(GetEnvironment), 6, "6", false},
    {FN(GetFunctionId), 16, "MQXF_BACK", true},
    {FN(GetFunctionId), 18, "MQXF_STAT", true},
    {FN(GetFunctionId), 35, "MQXF_AXUNREG", true},
    {FN(GetFunctionId), 17, "17", false},
    {FN(GetFunctionId), 36, "36", false},
    {FN(GetObjType), 0, "MQOT_NONE", true},
    {FN(GetObjType), 999, "MQOT_RESERVED_1", true},
    {FN(GetObjType), 1022, "MQOT_AUTH_REC", true},
    {FN(GetObjType), 1006, "1006", false},
    {FN(GetObjType), 1018, "1018", false},
    {FN(GetObjType), 13, "13", false},
    {FN(GetTSHOperation), 1, "MQ_CLNT_CHL_INITIAL", true},
    {FN(GetTSHOperation), 15, "MQ_CLNT_CHL_NOTIFICATION", true},
    {FN(GetTSHOperation), 0x91, "MQ_CLNT_CHL_MQCONN_REPLY", true},
    {FN(GetTSHOperation), 0xAA, "MQ_CLNT_CHL_XA_COMPLETE", true},
    {FN(GetTSHOperation), 209, "MQ_CLNT_CHL_SPI_CAN_WAIT_REPLY", true},
    {FN(GetTSHOperation), 144, "0x90", false},
    {FN(GetTSHOperation), 0, "0x0", false},
    {FN(GetTSHOperation), 0xAB, "0xAB", false},
    {FN(GetTSHOperation), -1, "0xFFFFFFFF", false},
    {FN(GetTSHOperation), INT32_MIN, "0x80000000", false},
};

#undef FN

TEST(MqNames, LookupsGiveTheNameOrTheNumberInTheCallersBuffer) {
  for (const auto& c : kCases) {
    // Four bytes more than a caller must supply, filled with '#' to reveal an overrun. The longest
    // fallback, "-2147483648", takes 11 characters and a NUL, which is exactly the 12 bytes
    // promised.
    char buffer[MQ_NAME_BUFFER_MIN + 4];
    std::memset(buffer, '#', sizeof buffer);
    // A terminator at the very end keeps string comparison and printing inside the array even if a
    // lookup wrote none.
    buffer[sizeof buffer - 1] = '\0';
    const char* got = c.fn(c.value, buffer);
    std::string where = std::string(c.lookup) + "(" + std::to_string(c.value) + ")";
    ASSERT_NE(got, nullptr) << where;
    EXPECT_STREQ(got, c.expected) << where;
    // A named value is answered with a string that is not the caller's, so the result stays valid
    // when the buffer is reused. A number lives in the buffer and lasts only as long as its
    // contents.
    if (c.named) {
      EXPECT_NE(got, buffer) << where;
      EXPECT_EQ(buffer[0], '#') << where << ": a named value leaves the buffer alone";
    } else {
      EXPECT_EQ(got, buffer) << where;
      EXPECT_EQ(buffer[MQ_NAME_BUFFER_MIN], '#') << where << ": wrote past 12 bytes";
    }
  }
}

using Rows = std::vector<std::pair<MQLONG, std::string>>;

// Appends names to rows with consecutive values from first.
void AddRun(Rows& rows, MQLONG first, const std::string& prefix,
            std::initializer_list<const char*> names, const std::string& suffix = "") {
  // The start value is a copy and counts up with each name: from 0x91 with the suffix "_REPLY",
  // "MQCONN" becomes MQ_CLNT_CHL_MQCONN_REPLY at 0x91 and "MQDISC" follows at 0x92. A name left
  // out of a list shifts the ones after it, so a gap in the values needs a new call.
  for (const char* n : names) rows.emplace_back(first++, prefix + n + suffix);
}

// The five tables as the design lists them, value by value.
Rows ExpectedExitReasons() {
  Rows r;
  AddRun(r, 1, "MQXR_", {"BEFORE", "AFTER", "CONNECTION", "BEFORE_CONVERT"});
  // 5 to 10 have no name, so a second run starts at 11; its 21 names end with PRECONNECT at 31.
  AddRun(r, 11, "MQXR_",
         {"INIT", "TERM", "MSG", "XMIT", "SEC_MSG", "INIT_SEC", "RETRY", "AUTO_CLUSSDR",
          "AUTO_RECEIVER", "CLWL_OPEN", "CLWL_PUT", "CLWL_MOVE", "CLWL_REPOS", "CLWL_REPOS_MOVE",
          "END_BATCH", "ACK_RECEIVED", "AUTO_SVRCONN", "AUTO_CLUSRCVR", "SEC_PARMS",
          "PUBLICATION", "PRECONNECT"});
  return r;
}

// Three runs, 1 to 2, 11 to 16 and 20 to 23. The prefix of the middle one includes "CHANNEL_", so
// its names are given without that word.
Rows ExpectedExitIdentifiers() {
  Rows r;
  AddRun(r, 1, "MQXT_", {"API_CROSSING_EXIT", "API_EXIT"});
  AddRun(r, 11, "MQXT_CHANNEL_",
         {"SEC_EXIT", "MSG_EXIT", "SEND_EXIT", "RCV_EXIT", "MSG_RETRY_EXIT", "AUTO_DEF_EXIT"});
  AddRun(r, 20, "MQXT_",
         {"CLUSTER_WORKLOAD_EXIT", "PUBSUB_ROUTING_EXIT", "PUBLISH_EXIT", "PRECONNECT_EXIT"});
  return r;
}

Rows ExpectedFunctionIds() {
  Rows r;
  AddRun(r, 1, "MQXF_",
         {"INIT", "TERM", "CONN", "CONNX", "DISC", "OPEN", "CLOSE", "PUT1", "PUT", "GET",
          "DATA_CONV_ON_GET", "INQ", "SET", "BEGIN", "CMIT", "BACK"});
  // 17 is unnamed, hence the break after BACK at 16. These 18 names run up to AXUNREG at 35.
  AddRun(r, 18, "MQXF_",
         {"STAT", "CB", "CTL", "CALLBACK", "SUB", "SUBRQ", "XACLOSE", "XACOMMIT", "XACOMPLETE",
          "XAEND", "XAFORGET", "XAOPEN", "XAPREPARE", "XARECOVER", "XAROLLBACK", "XASTART",
          "AXREG", "AXUNREG"});
  return r;
}

// The runs break where values have no name: after 12, on either side of 999, at 1006 and at 1018.
// Joining two runs would shift the later names by one.
Rows ExpectedObjectTypes() {
  Rows r;
  AddRun(r, 0, "MQOT_",
         {"NONE", "Q", "NAMELIST", "PROCESS", "STORAGE_CLASS", "Q_MGR", "CHANNEL", "AUTH_INFO",
          "TOPIC", "COMM_INFO", "CF_STRUC", "LISTENER", "SERVICE"});
  AddRun(r, 999, "MQOT_", {"RESERVED_1"});
  AddRun(r, 1001, "MQOT_", {"ALL", "ALIAS_Q", "MODEL_Q", "LOCAL_Q", "REMOTE_Q"});
  AddRun(r, 1007, "MQOT_",
         {"SENDER_CHANNEL", "SERVER_CHANNEL", "REQUESTER_CHANNEL", "RECEIVER_CHANNEL",
          "CURRENT_CHANNEL", "SAVED_CHANNEL", "SVRCONN_CHANNEL", "CLNTCONN_CHANNEL",
          "SHORT_CHANNEL", "CHLAUTH", "REMOTE_Q_MGR_NAME"});
  AddRun(r, 1019, "MQOT_", {"PROT_POLICY", "TT_CHANNEL", "AMQP_CHANNEL", "AUTH_REC"});
  return r;
}

Rows ExpectedTshOperations() {
  const std::string p = "MQ_CLNT_CHL_";
  // Declared with auto, a braced list becomes an std::initializer_list, the type AddRun takes, so
  // the same names can serve requests and replies.
  const auto api = {"MQCONN", "MQDISC", "MQOPEN", "MQCLOSE", "MQGET", "MQPUT", "MQPUT1", "MQSET",
                    "MQINQ", "MQCMIT", "MQBACK", "SPI", "MQSTAT", "MQSUB", "MQSUBRQ"};
  const auto xa = {"XA_START", "XA_END", "XA_OPEN", "XA_CLOSE", "XA_PREPARE",
                   "XA_COMMIT", "XA_ROLLBACK", "XA_FORGET", "XA_RECOVER", "XA_COMPLETE"};
  Rows r;
  AddRun(r, 1, p,
         {"INITIAL", "RESYNC", "RESET", "MESSAGE", "STATUS", "SECURITY", "PING", "USERID",
          "HEARTBEAT", "CONAUTH_INFO", "RENEGOTIATE_DATA", "SOCKET_ACTION", "ASYNC_MESSAGE",
          "REQUEST_MSGS", "NOTIFICATION"});
  AddRun(r, 0x81, p, api);
  // A reply has the value of its request plus 0x10: MQCONN is 0x81 and its reply 0x91. The 15
  // names end at 0x8F, which leaves 0x90 unnamed between the two runs.
  AddRun(r, 0x91, p, api, "_REPLY");
  AddRun(r, 0xA1, p, xa);
  AddRun(r, 0xB1, p, xa, "_REPLY");
  AddRun(r, 0xC1, p, {"SPI_CAN_WAIT"});
  AddRun(r, 0xD1, p, {"SPI_CAN_WAIT_REPLY"});
  return r;
}

// Each table whole, row by row, against the values and names the design gives and
// found by its lookup; and every value of the case lookups, with the values either side of each range.
TEST(MqNames, EveryTableAndCaseLookupHoldsExactlyTheListedNames) {
  struct Table {
    const char* name;
    const IntStringPair* rows;
    int size;
    Lookup fn;
    Rows expected;
  } tables[] = {
      {"EXIT_REASONS", EXIT_REASONS, EXIT_REASONS_SIZE, GetExitReason, ExpectedExitReasons()},
      {"EXIT_IDENTIFIERS", EXIT_IDENTIFIERS, EXIT_IDENTIFIERS_SIZE, GetExitId,
       ExpectedExitIdentifiers()},
      {"API_FUNCTION_ID", API_FUNCTION_ID, API_FUNCTION_ID_SIZE, GetFunctionId,
       ExpectedFunctionIds()},
      {"OBJECT_TYPES", OBJECT_TYPES, OBJECT_TYPES_SIZE, GetObjType, ExpectedObjectTypes()},
      {"TSH_OPERATIONS", TSH_OPERATIONS, TSH_OPERATIONS_SIZE, GetTSHOperation,
       ExpectedTshOperations()},
  };
  for (const Table& t : tables) {
    // Stops the test on a size mismatch, because the loop below indexes the expected list by the
    // table's size and could run past its end.
    ASSERT_EQ(t.size, static_cast<int>(t.expected.size())) << t.name;
    for (int i = 0; i < t.size; ++i) {
      EXPECT_EQ(t.rows[i].value, t.expected[i].first) << t.name << "[" << i << "]";
      EXPECT_EQ(t.rows[i].name, t.expected[i].second) << t.name << "[" << i << "]";
      // The lookup answers each row with the row's own name.
      char buffer[MQ_NAME_BUFFER_MIN] = {};
      EXPECT_EQ(t.fn(t.rows[i].value, buffer), t.rows[i].name) << t.name << "[" << i << "]";
    }
  }

  struct Cases {
    const char* name;
    Lookup fn;
    Rows expected;
    // Both ends are tried themselves, and so are the gaps between them: for GetExitResponse2 the
    // scan from -9 to 33 covers the unnamed values -6 to -1, 3, 5 to 7 and so on.
    MQLONG below, above;  // nearest values without a name
  };
  Rows channelTypes, responses, responses2, callers, environments;
  AddRun(channelTypes, 1, "MQCHT_",
         {"SENDER", "SERVER", "RECEIVER", "REQUESTER", "ALL", "CLNTCONN", "SVRCONN", "CLUSRCVR",
          "CLUSSDR", "MQTT", "AMQP"});
  // The run climbs through the negative values: FAILED is -8 and the ninth name, OK, lands on 0.
  AddRun(responses, -8, "MQXCC_",
         {"FAILED", "REQUEST_ACK", "CLOSE_CHANNEL", "SUPPRESS_EXIT", "SEND_SEC_MSG",
          "SEND_AND_REQUEST_SEC_MSG", "SKIP_FUNCTION", "SUPPRESS_FUNCTION", "OK"});
  // GetExitResponse2 also answers these two MQXCC_ values. The other negative responses, such as
  // -6, come back from it as numbers.
  AddRun(responses2, -8, "MQXCC_", {"FAILED", "REQUEST_ACK"});
  // The values 0, 1, 2, 4, 8, 16 and 32 are not consecutive, so AddRun can't build them. Only the
  // first entry spells out std::pair; the element type is deduced from it and the rest convert.
  for (auto [v, n] : {std::pair{0, "USE_AGENT_BUFFER"}, {1, "PUT_WITH_DEF_USERID"},
                      {2, "PUT_WITH_MSG_USERID"}, {4, "USE_EXIT_BUFFER"}, {8, "CONTINUE_CHAIN"},
                      {16, "SUPPRESS_CHAIN"}, {32, "DYNAMIC_CACHE"}}) {
    responses2.emplace_back(v, std::string("MQXR2_") + n);
  }
  AddRun(callers, 1, "MQXACT_", {"EXTERNAL", "INTERNAL"});
  AddRun(environments, 0, "MQXE_",
         {"OTHER", "MCA", "MCA_SVRCONN", "COMMAND_SERVER", "MQSC", "MCA_CLNTCONN"});
  const Cases cases[] = {
      {"GetChannelType", GetChannelType, channelTypes, 0, 12},
      {"GetExitResponse", GetExitResponse, responses, -9, 1},
      {"GetExitResponse2", GetExitResponse2, responses2, -9, 33},
      {"GetAPICallerType", GetAPICallerType, callers, 0, 3},
      {"GetEnvironment", GetEnvironment, environments, -1, 6},
  };
  for (const Cases& c : cases) {
    for (const auto& [value, name] : c.expected) {
      char buffer[MQ_NAME_BUFFER_MIN] = {};
      // One side is a std::string, so this compares the text and not the addresses.
      EXPECT_EQ(c.fn(value, buffer), name) << c.name << "(" << value << ")";
    }
    // Between and beside the named values, the number.
    for (MQLONG v = c.below; v <= c.above; ++v) {
      bool named = false;
      // Values that have a name were checked above and are skipped, which leaves just the ones
      // that must fall back to decimal.
      for (const auto& row : c.expected) named = named || row.first == v;
      if (named) continue;
      char buffer[MQ_NAME_BUFFER_MIN] = {};
      EXPECT_EQ(c.fn(v, buffer), std::to_string(v)) << c.name << "(" << v << ")";
    }
  }
}

// Both results point into the same buffer, so the second call replaces "12345" with "-7" under the
// first pointer. Code that shows two values in one message needs a buffer for each.
TEST(MqNames, TwoFallbacksSharingABufferLeaveTheSecondNumber) {
  char buffer[MQ_NAME_BUFFER_MIN];
  const char* first = GetExitReason(12345, buffer);
  const char* second = GetObjType(-7, buffer);
  EXPECT_EQ(first, second);
  EXPECT_STREQ(buffer, "-7");
}

// Letters, digits, '.', '_', '/' and '%' count as a start; what follows is ignored, so "A-" passes
// and "-QM" does not. '@', '[', '`' and '{' are the ASCII neighbours of the letter ranges and
// catch a bound that is off by one. Bytes above 0x7F are refused, also where char is signed and
// they are negative.
TEST(IsQueueName, LooksAtTheFirstCharacterOnly) {
  for (const char* yes : {"QM1", "q", "0abc", "9", ".x", "_x", "/x", "%QM%", "A-", "Z ", "z"}) {
    EXPECT_EQ(IsQueueName(yes), 1) << "'" << yes << "'";
  }
  for (const char* no : {"", "-QM", " QM", "*", "\t", "@", "[", "`", "{", "\xC1QM", "\xE9"}) {
    EXPECT_EQ(IsQueueName(no), 0) << "'" << no << "'";
  }
}

class ExtractPathTest : public testing_support::LogFileTest {
 protected:
  void SetUp() override { std::memset(dest_, '#', sizeof dest_); }
  // Exit data: text blank-padded to 32 characters, no terminator.
  static void Field(char (&data)[32], const std::string& text) {
    // The blanks go in first and the text over them, without a NUL. Longer text is cut at 32
    // characters, and the array reference makes the compiler insist on exactly that size.
    std::memset(data, ' ', sizeof data);
    std::memcpy(data, text.data(), text.size() < 32 ? text.size() : 32);
  }

  // The last 8 bytes lie beyond the 512 that may be written and keep their '#' unless something
  // overruns.
  char dest_[512 + 8];
};

// In "/var/mqm/exits64/talvek" the last '/' is the 17th character, so 17 characters are kept, the
// slash included, and positions 17 to 511 become NUL. The kept path can thus have a file name
// appended directly.
TEST_F(ExtractPathTest, KeepsEverythingUpToTheLastSlashAndNulFillsTo512) {
  const struct {
    std::string data;
    std::string expected;
  } cases[] = {
      {"/var/mqm/exits64/talvek", "/var/mqm/exits64/"},
      {"/", "/"},
      {"a/b/c/", "a/b/c/"},
      {"rel/mod x/y", "rel/mod x/"},
      {std::string(31, 'd') + "/", std::string(31, 'd') + "/"},  // last '/' is the 32nd
  };
  for (const auto& c : cases) {
    char data[32];
    Field(data, c.data);
    // Filled anew for each case, or the NULs left by the case before would hide a missing fill.
    std::memset(dest_, '#', sizeof dest_);
    EXPECT_EQ(ExtractPathFromExitData(dest_, data, &parms_), 0) << c.data;
    EXPECT_EQ(std::string(dest_), c.expected) << c.data;
    for (std::size_t i = c.expected.size(); i < 512; ++i) {
      // Ends the test at the first wrong byte instead of reporting up to 511 of them.
      ASSERT_EQ(dest_[i], '\0') << c.data << " at " << i;
    }
    EXPECT_EQ(dest_[512], '#') << c.data << ": wrote past 512 characters";
  }
}

// The return value is 0 here as well, so it doesn't tell whether a path was found. Whoever calls
// must put a usable value into the destination beforehand.
TEST_F(ExtractPathTest, WithoutSlashTheDestinationIsUntouched) {
  char data[32];
  Field(data, "talvek");
  std::memcpy(dest_, "previous", sizeof "previous");
  EXPECT_EQ(ExtractPathFromExitData(dest_, data, &parms_), 0);
  EXPECT_STREQ(dest_, "previous");
}

TEST_F(ExtractPathTest, StopsAtAnEmbeddedNulAndReadsOnly32Characters) {
  // A '/' after a NUL, or beyond the 32 characters, is not part of the data.
  char buffer[40];
  std::memset(buffer, 'x', sizeof buffer);
  // The length 7 copies the embedded NUL and the "c/d" after it. The search has to end at index 3,
  // so the '/' at index 1 is the last one seen and the result is "a/".
  std::memcpy(buffer, "a/b\0c/d", 7);
  buffer[35] = '/';
  EXPECT_EQ(ExtractPathFromExitData(dest_, buffer, &parms_), 0);
  EXPECT_STREQ(dest_, "a/");

  std::memset(buffer, 'x', sizeof buffer);
  // Index 32 is the first position outside the data. With no '/' among the 32 characters before
  // it, the destination must keep its '#'.
  buffer[32] = '/';
  std::memset(dest_, '#', sizeof dest_);
  EXPECT_EQ(ExtractPathFromExitData(dest_, buffer, &parms_), 0);
  EXPECT_EQ(dest_[0], '#');
}

TEST_F(ExtractPathTest, TracesItsEntryOnlyAtDebug) {
  char data[32];
  Field(data, "/x/y");
  ExtractPathFromExitData(dest_, data, &parms_);
  // The fixture's initial level is below debug, so the first call leaves the log without lines;
  // the single line counted later then belongs to the second call alone.
  EXPECT_TRUE(testing_support::ReadLines(log_).empty());
  parms_.LogMode = LOG_LEVEL_DEBUG;
  ExtractPathFromExitData(dest_, data, &parms_);
  auto lines = testing_support::ReadLines(log_);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(testing_support::LogMessage(lines[0]), "ExtractPathFromExitData()");
  // The line carries the source it came from as well as the message, so the trace can be told from
  // one written by another module.
  EXPECT_NE(lines[0].find("zetmq("), std::string::npos) << lines[0];
}

}  // namespace
