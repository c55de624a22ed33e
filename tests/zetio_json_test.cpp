// The logger's JSON format: one object per line with the record's members, every
// string escaped, cut to the line buffer with the object kept whole, the local time
// with its UTC offset; and the text format unchanged by members.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "common/zetcmn/json.hpp"
#include "common/zetcmn/text.hpp"
#include "common/zetio.hpp"
#include "gtest/gtest.h"
#include "tests/support.hpp"
#include "tools/json_value.hpp"

namespace {

using json::ReadBack;

// The constructor switches the shared parms_ to JSON, so each test only has to log through parms_
// and then call Records(). A test that checks raw bytes or text lines reads log_ or calls Lines()
// instead, because Records() parses the escapes away and deletes the log.
class JsonLogTest : public testing_support::LogFileTest {
 protected:
  JsonLogTest() { parms_.LogFormat = LOG_FORMAT_JSON; }

  // Every line of the log, each parsed (a failure when one is no object).
  std::vector<json::Value> Records() {
    // EXPECT_ is used throughout because the ASSERT_ macros return without a value and do not
    // compile in a function that returns a vector. A line that fails to parse still adds an entry,
    // so the callers' record counts match the line counts.
    std::vector<json::Value> records;
    for (const std::string& line : Lines()) {
      // Lines() gives the lines without their line end; the + 1 counts it back in, and the sum
      // must stay strictly below LOG_LINE_SIZE.
      EXPECT_LT(line.size() + 1, LOG_LINE_SIZE) << line.substr(0, 80);
      json::Value v;
      std::string error;
      EXPECT_TRUE(json::Parse(line, &v, &error)) << error << ": " << line.substr(0, 200);
      EXPECT_EQ(v.kind, json::Value::kObject);
      records.push_back(std::move(v));
    }
    // Removing the log makes the next call return only what was logged since. The loops below rely
    // on this when they expect exactly one record in each pass.
    testing_support::RemoveFile(log_);
    return records;
  }
};

std::string AllBytes() {
  std::string s;
  // Byte 0 is left out because the string is also passed through %s, where it would end the text.
  // The counter is an int, since an unsigned char could never reach 256 and the loop would not
  // end.
  for (int b = 1; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

TEST_F(JsonLogTest, ARecordHasEveryCommonMemberItsOwnMembersAndTheMessageEscaped) {
  const std::string hostile = AllBytes();
  // The list is flat: LOG_MEMBER_OBJECT opens a nested object and LOG_MEMBER_END closes it.
  // "changes" therefore holds MCAUser and ScyExit, while "empty" closes at once. Numbers and
  // booleans travel in the last field, texts in the third.
  const LogMember members[] = {
      {"event", LOG_MEMBER_TEXT, "refused", 0},
      {"partner", LOG_MEMBER_TEXT, hostile, 0},
      {"rule_code", LOG_MEMBER_NUMBER, {}, -65541},
      {"audit_only", LOG_MEMBER_BOOL, {}, 1},
      {"changes", LOG_MEMBER_OBJECT, {}, 0},
      {"MCAUser", LOG_MEMBER_TEXT, "a'\"\\b", 0},
      {"ScyExit", LOG_MEMBER_TEXT, "", 0},
      {nullptr, LOG_MEMBER_END, {}, 0},
      {"empty", LOG_MEMBER_OBJECT, {}, 0},
      {nullptr, LOG_MEMBER_END, {}, 0},
  };
  parms_.ProcessId = 4242;
  // The value is 2^32 + 7, and the record is expected to show tid 7, so only the low 32 bits of
  // the thread count.
  parms_.ThreadId = static_cast<pthread_t>(0x100000007ull);
  struct Case {
    const char* label;
    const char* level;
  } const kLabels[] = {{LABEL_INFO, "info"}, {LABEL_WARNING, "warning"}, {LABEL_ERROR, "error"}};
  for (const Case& c : kLabels) {
    ZetLogRecord("common/zetini", 77, c.label, &parms_, members, std::size(members),
                 "text %s end\n", hostile.c_str());
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    const json::Value& r = records[0];
    static const std::regex time(
        R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}[+-]\d{2}:\d{2}$)");
    EXPECT_TRUE(std::regex_match(r.Text("time"), time)) << r.Text("time");
    char host[256] = {};
    // The array starts zeroed and its last byte is never offered to gethostname, so even a host
    // name cut to fit stays terminated.
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(r.Text("host"), host);
    EXPECT_EQ(r.Find("pid")->integer, 4242);
    EXPECT_EQ(r.Find("tid")->integer, 7);
    EXPECT_EQ(r.Text("level"), c.level);
    EXPECT_EQ(r.Text("unit"), "common/zetini");
    EXPECT_EQ(r.Find("line")->integer, 77);
    EXPECT_EQ(r.Text("product"), "TALVEK");
    // The bytes from 0x80 up do not form valid UTF-8 in this order, so the expected text goes
    // through ReadBack before the comparison. The line end of the format is not part of the
    // message.
    EXPECT_EQ(r.Text("message"), ReadBack("text " + hostile + " end"));
    EXPECT_EQ(r.Text("event"), "refused");
    EXPECT_EQ(r.Text("partner"), ReadBack(hostile));
    EXPECT_EQ(r.Find("rule_code")->integer, -65541);
    EXPECT_TRUE(r.Find("audit_only")->boolean);
    ASSERT_NE(r.Find("changes"), nullptr);
    EXPECT_EQ(r.Find("changes")->members.size(), 2u);
    EXPECT_EQ(r.Find("changes")->Text("MCAUser"), "a'\"\\b");
    EXPECT_EQ(r.Find("empty")->members.size(), 0u);
    EXPECT_EQ(r.Find("truncated"), nullptr);
    // The message is the last member, outside every nested object.
    EXPECT_EQ(r.members.back().first, "message");
  }
  // Without a thread, tid is null; a plain line has no members of its own.
  parms_.ThreadId = static_cast<pthread_t>(~pthread_t{0});
  ZetLogIt("talvek", 1, LABEL_INFO, &parms_, "plain\n");
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Find("tid")->kind, json::Value::kNull);
  // The nine are time, host, pid, tid, level, unit, line, product and message; a null tid still
  // counts as a member.
  EXPECT_EQ(records[0].members.size(), 9u);
}

TEST_F(JsonLogTest, EscapesKeepTheLineOneLineForEveryViewer) {
  // Line ends of every kind, C1 controls and the separators are escaped: the raw
  // line holds no byte a viewer could break it at.
  ZetLogIt("talvek", 1, LABEL_INFO, &parms_, "a\nb\rc\x0B" "d\xC2\x85" "e\xE2\x80\xA8" "f\xE2\x80\xA9"
           "g\x1B" "h\x7F" "i\xC3\xA9 \xFF\n");
  // The file is read raw here because parsing would turn the escapes back into the very characters
  // the test looks for.
  const std::string line = testing_support::ReadFile(log_);
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  EXPECT_NE(line.find(R"("message":"a\nb\rc\u000Bd\u0085e\u2028f\u2029g\u001Bh\u007Fi)"
                      "\xC3\xA9 \\u00FF\"}"),
            std::string::npos)
      << line;
  // The loop stops before the last byte, which is the record's own line end. Bytes from 0x80 up
  // are accepted, since valid UTF-8 characters are written raw.
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    EXPECT_TRUE(c >= 0x20 && c != 0x7F) << "raw byte " << int{c} << " at " << i;
  }
}

TEST_F(JsonLogTest, ValuesThatDoNotFitAreCutAndTheLineStaysOneObject) {
  // Around the size where the message no longer fits, one character at a time, and
  // far beyond it, with characters that take one, two or six bytes escaped.
  struct Case {
    std::string piece;
    // The range is half open. Each of the first four brackets the same escaped length: 8000 to
    // 8200 times one byte, 3990 to 4100 times two, 1200 to 1400 times six (7200 to 8400 bytes).
    std::size_t from, to;
  } const kCases[] = {
      {"a", 8000, 8200},
      {"\xC3\xA9", 3990, 4100},
      {"\xFF", 1200, 1400},
      {"\"", 3980, 4100},
      {"a", 20000, 20001},
  };
  for (const Case& c : kCases) {
    for (std::size_t n = c.from; n < c.to; ++n) {
      std::string message;
      for (std::size_t i = 0; i < n; ++i) message += c.piece;
      ZetLogIt("talvek", 1, LABEL_INFO, &parms_, "%s\n", message.c_str());
      const auto records = Records();
      ASSERT_EQ(records.size(), 1u) << n;
      const std::string read = records[0].Text("message");
      const bool cut = records[0].Find("truncated") != nullptr;
      if (cut) {
        ASSERT_TRUE(read.ends_with("...")) << n;
        // With the three dots taken off, the rest must be a prefix of the full message; rfind with
        // position 0 tests only the start. A cut through the middle of an escape would not pass.
        EXPECT_EQ(ReadBack(message).rfind(read.substr(0, read.size() - 3), 0), 0u) << n;
        EXPECT_GT(read.size(), 1000u) << n;
      } else {
        EXPECT_EQ(read, ReadBack(message)) << n;
      }
    }
  }
  // Members too long for the line: each cut or left out, the message still there.
  const std::string wide(2000, '\x01');
  std::vector<LogMember> members;
  const char* names[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
  members.push_back({"changes", LOG_MEMBER_OBJECT, {}, 0});
  for (const char* name : names) members.push_back({name, LOG_MEMBER_TEXT, wide, 0});
  members.push_back({nullptr, LOG_MEMBER_END, {}, 0});
  members.push_back({"after", LOG_MEMBER_OBJECT, {}, 0});
  members.push_back({"x", LOG_MEMBER_TEXT, wide, 0});
  members.push_back({nullptr, LOG_MEMBER_END, {}, 0});
  ZetLogRecord("talvek", 1, LABEL_INFO, &parms_, members.data(), members.size(), "the message\n");
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].Find("truncated")->boolean);
  // The message comes last in the record yet arrives uncut, so the oversized members before it
  // must not use up its room.
  EXPECT_EQ(records[0].Text("message"), "the message");
  ASSERT_NE(records[0].Find("changes"), nullptr);
  // The first member (12000 bytes escaped) is cut, the others find no room.
  const std::string a = records[0].Find("changes")->Text("a");
  EXPECT_TRUE(a.ends_with("...") && a.size() > 500 && wide.starts_with(a.substr(0, a.size() - 3)))
      << a.size();
  EXPECT_EQ(records[0].Find("changes")->Find("b"), nullptr);
  // An object that finds no room is left out whole, its members with it.
  EXPECT_EQ(records[0].Find("x"), nullptr);
}

TEST_F(JsonLogTest, TimeIsLocalWithItsUtcOffset) {
  const char* saved = std::getenv("TZ");
  // The value is copied because the setenv calls below may invalidate the pointer that getenv
  // returned.
  const std::string savedTz = saved != nullptr ? saved : "";
  // The zones cover a zero offset, whole hours, and half hours on both sides of UTC.
  for (const char* tz : {"UTC0", "Europe/Berlin", "America/St_Johns", "Asia/Kolkata"}) {
    setenv("TZ", tz, 1);
    tzset();
    ZetLogIt("talvek", 1, LABEL_INFO, &parms_, "x\n");
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The sign is split off before the division so that the minutes do not turn negative: -12600
    // seconds gives '-', 12600 / 3600 = 3 and 12600 / 60 % 60 = 30, hence "-03:30".
    const long off = local.tm_gmtoff;
    char expected[48];
    std::snprintf(expected, sizeof expected, "%c%02ld:%02ld", off < 0 ? '-' : '+',
                  (off < 0 ? -off : off) / 3600, (off < 0 ? -off : off) / 60 % 60);
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    const std::string time = records[0].Text("time");
    EXPECT_TRUE(time.ends_with(expected)) << tz << ": " << time;
    char hour[8];
    std::snprintf(hour, sizeof hour, "T%02d:", local.tm_hour);
    EXPECT_NE(time.find(hour), std::string::npos) << tz << ": " << time;
  }
  // The zone is process-wide, so it is put back for the tests that follow; a variable that was not
  // set before is removed again rather than set to an empty value.
  if (saved != nullptr) {
    setenv("TZ", savedTz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST_F(JsonLogTest, TheTextFormatLeavesTheMembersOut) {
  parms_.LogFormat = LOG_FORMAT_TEXT;
  const LogMember members[] = {{"event", LOG_MEMBER_TEXT, "allowed", 0}};
  ZetLogRecord("talvek", 5, LABEL_INFO, &parms_, members, 1, "same %d\n", 1);
  ZetLogIt("talvek", 5, LABEL_INFO, &parms_, "same %d\n", 1);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  // The first 24 characters, before the product name, are skipped, since the two calls may log at
  // different times.
  EXPECT_EQ(lines[0].substr(24), lines[1].substr(24));
  EXPECT_EQ(lines[0].substr(24), "TALVEK I:  same 1");
}

TEST_F(JsonLogTest, ADumpIsARecordForTheTitleAndOneForEachLine) {
  unsigned char data[70];
  for (int i = 0; i < 70; ++i) data[i] = static_cast<unsigned char>(i * 3);
  ZetLogDump("common/zetini", 55, LABEL_INFO, &parms_, "Title \"x\"\n", data, 70);
  const auto records = Records();
  // 70 bytes at 32 a line make lines of 32, 32 and 6 bytes, which with the title gives four
  // records.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].Text("message"), "Title \"x\"");
  for (int i = 1; i < 4; ++i) {
    char hex[FormatHexLineSize(32)];
    const int offset = (i - 1) * 32;
    // For the last line the offset is 64, so 70 - 64 = 6 bytes are formatted while the width stays
    // 32.
    FormatHex(hex, data + offset, offset + 32 <= 70 ? 32 : 70 - offset, offset, 32);
    EXPECT_EQ(records[i].Text("message"), hex);
    // The whole dump shares one time, down to the millisecond, so its records can be matched to
    // their title.
    EXPECT_EQ(records[i].Text("time"), records[0].Text("time"));
  }
}

TEST_F(JsonLogTest, AnUnopenableLogSaysSoAsARecordOnStandardOutput) {
  // The directory "no" is not created, so opening the log fails.
  std::snprintf(parms_.LogFile, sizeof parms_.LogFile, "%s", (dir_.path() + "no/x.log").c_str());
  // The callback captures nothing and gets parms_ through the void pointer.
  const std::string out = testing_support::CaptureStdout(
      [](void* p) {
        ZetLogIt("talvek", 1, LABEL_INFO, static_cast<LogIniFileParms*>(p), "hello\n");
      },
      &parms_);
  std::vector<std::string> messages;
  for (std::size_t from = 0; from < out.size();) {
    const std::size_t end = out.find('\n', from);
    json::Value v;
    ASSERT_TRUE(json::Parse(out.substr(from, end - from), &v, nullptr)) << out;
    messages.push_back(v.Text("message"));
    from = end + 1;
  }
  // The failure notice comes first and the message itself is not lost; both lines have already
  // parsed as JSON.
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "Failed to open the log file. LogFile='" + dir_.path() + "no/x.log'",
                          "hello"}));
}

}  // namespace
