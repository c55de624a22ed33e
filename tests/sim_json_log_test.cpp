// The JSON log format through the simulated queue manager: at level D, with every
// byte value in every name a partner sends, each line is one JSON object that a
// strict reader (ours) and Python's parser read, that the record schema accepts, and
// whose decision fields are the bytes of the call; and talvek-check --report over a
// rollout (audit mode on, then off) read from the rotated backup and a log still
// being written.
#include <stdio.h>

#include <cstdio>
#include <map>
#include <set>
#include <thread>

#include "common/zetcmn/json.hpp"
#include "tests/sim_fixture.hpp"
#include "tools/json_value.hpp"

using testing_support::ReadFile;
using testing_support::ReadLines;

namespace {

// A field's text as the exit takes it from its blank-padded MQ field: up to an
// embedded NUL, without trailing blanks.
std::string AsTaken(std::string raw) {
  raw = raw.substr(0, raw.find('\0'));
  while (!raw.empty() && raw.back() == ' ') raw.pop_back();
  return raw;
}

using json::ReadBack;

std::string Hex(int b) {
  char hex[4];
  std::snprintf(hex, sizeof hex, "%02X", b);
  return hex;
}

// One call of the soak and the records it must leave.
struct Call {
  qmsim::Channel channel;
  std::vector<std::string> events;
  std::string rule;
  bool audit;
};

// The channel of byte b: every name carries the byte, among quotes and backslashes.
qmsim::Channel HostileChannel(bool passes, char phase, int b) {
  const std::string byte(1, static_cast<char>(b));
  qmsim::Channel c = MakeChannel(MQCHT_RECEIVER, std::string(passes ? "OK." : "NO.") + phase +
                                                     "." + Hex(b) + "." + byte);
  c.qmgr = "Q" + byte + "'M";
  c.conname = "1.2." + byte + "'.4\\";
  c.remote_user = "u" + byte + "'\\";
  c.partner = "P" + byte + "\"'Q";
  return c;
}

constexpr char kScyExit[] = "/x/scy'\xC3\xA9(E)";
constexpr char kScyData[] = "d\xFF\"\\";

std::string Config(bool audit) {
  return std::string("LogMode = D\nLogFormat = json\nAllowRcvr = Y\nUseNamingStandard = Y\n"
                     "NamingStandard = OK.*\nSetSecurityExit = Y\n") +
         (audit ? "AuditOnly = Y\n" : "");
}

std::string Python() { return TALVEK_PYTHON3; }
std::string Schema() { return std::string(TALVEK_SOURCE_DIR) + "/schemas/log-record.schema.json"; }

// Runs command, its standard output into *out; returns its exit status.
int RunCommand(const std::string& command, std::string* out) {
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return -1;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SimJsonLog : public SimTest {};

TEST_F(SimJsonLog, EveryLineIsAValidRecordAndEveryDecisionCarriesTheBytesOfItsCall) {
  home_->Write("talvek.receiver.ini", std::string("[default]\nScyExit = ") + kScyExit +
                                          "\nScyData = " + kScyData + "\n");
  std::vector<Call> calls;
  constexpr int kThreads = 4;
  for (bool audit : {false, true}) {
    WriteConfig(Config(audit));
    const char phase = audit ? 'A' : 'N';
    std::vector<Call> phaseCalls;
    for (int b = 0; b < 256; ++b) {
      phaseCalls.push_back({HostileChannel(true, phase, b), {kEventAllowed, kEventChanged}, "",
                            audit});
      phaseCalls.push_back(
          {HostileChannel(false, phase, b),
           audit ? std::vector<std::string>{kEventWouldRefuse, kEventAllowed, kEventChanged}
                 : std::vector<std::string>{kEventRefused},
           "NamingStandard", audit});
    }
    // Instances on several threads at once, as a queue manager runs them.
    std::vector<std::thread> pool;
    std::vector<int> wrong(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
      pool.emplace_back([&, t] {
        qmsim::ExitInstance exit(module());
        if (exit.Init() != MQXCC_OK) ++wrong[t];
        for (std::size_t i = t; i < phaseCalls.size(); i += kThreads) {
          const bool defined = phaseCalls[i].events.back() != kEventRefused;
          if (exit.Define(phaseCalls[i].channel) !=
              (defined ? MQXCC_OK : MQXCC_SUPPRESS_FUNCTION)) {
            ++wrong[t];
          }
        }
        if (exit.Term() != MQXCC_OK) ++wrong[t];
      });
    }
    for (auto& th : pool) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
    calls.insert(calls.end(), phaseCalls.begin(), phaseCalls.end());
  }

  // Our reader: every line is one object within the logger's buffer.
  std::map<std::string, std::vector<json::Value>> byChannel;
  std::size_t lines = 0, invalid = 0, truncated = 0;
  for (const std::string& line : ReadLines(HomeLog())) {
    ++lines;
    EXPECT_LT(line.size() + 1, LOG_LINE_SIZE);
    json::Value record;
    std::string error;
    if (!json::Parse(line, &record, &error) || record.kind != json::Value::kObject) {
      if (++invalid <= 5) ADD_FAILURE() << error << ": " << line;
      continue;
    }
    if (record.Find("truncated") != nullptr) ++truncated;
    if (record.Find(kMemberEvent) != nullptr) {
      byChannel[record.Text(kMemberChannel)].push_back(std::move(record));
    }
  }
  EXPECT_EQ(invalid, 0u);
  EXPECT_EQ(truncated, 0u);

  // The decision records of each call, with its bytes.
  for (const Call& call : calls) {
    const qmsim::Channel& c = call.channel;
    const std::string channel = ReadBack(AsTaken(c.name));
    SCOPED_TRACE(channel);
    auto it = byChannel.find(channel);
    ASSERT_NE(it, byChannel.end());
    std::vector<std::string> events;
    for (const json::Value& r : it->second) {
      events.push_back(r.Text(kMemberEvent));
      EXPECT_EQ(r.Text(kMemberQMgr), ReadBack(AsTaken(c.qmgr)));
      EXPECT_EQ(r.Text(kMemberConName), ReadBack(AsTaken(c.conname)));
      EXPECT_EQ(r.Text(kMemberPartner), ReadBack(AsTaken(c.partner)));
      EXPECT_EQ(r.Text(kMemberRemoteUser), ReadBack(AsTaken(c.remote_user)));
      EXPECT_EQ(r.Text(kMemberType), "RCVR");
      EXPECT_EQ(r.Text(kMemberRule), call.rule);
      ASSERT_NE(r.Find(kMemberRuleCode), nullptr);
      EXPECT_EQ(r.Find(kMemberRuleCode)->integer,
                call.rule.empty() ? 0 : kAdmissionRules[RULE_NAMING_STANDARD].feedback);
      ASSERT_NE(r.Find(kMemberAuditOnly), nullptr);
      EXPECT_EQ(r.Find(kMemberAuditOnly)->boolean, call.audit);
      if (r.Text(kMemberEvent) == kEventChanged) {
        const json::Value* changes = r.Find(kMemberChanges);
        ASSERT_NE(changes, nullptr);
        EXPECT_EQ(changes->Text("ScyExit"), ReadBack(kScyExit));
        EXPECT_EQ(changes->Text("ScyData"), ReadBack(kScyData));
      }
    }
    EXPECT_EQ(events, call.events);
    byChannel.erase(it);
  }
  for (const auto& [channel, records] : byChannel) ADD_FAILURE() << "unexpected: " << channel;

  // Python's parser and the record schema.
  std::string out;
  EXPECT_EQ(RunCommand(Python() + " '" + TALVEK_SOURCE_DIR + "/tests/validate_log_records.py' '" +
                    Schema() + "' '" + HomeLog() + "'",
                &out),
            0)
      << out;
  EXPECT_THAT(out, ::testing::HasSubstr(std::to_string(lines) + " lines, 0 invalid"));
  std::printf("json soak: %zu calls, %zu lines checked\n", calls.size(), lines);
}

// A rollout: audit mode on, the log rotated, then audit mode off with the naming
// standard widened; the log is being written while the report reads it.
// The record schema a log shipper validates against names every channel type of
// the reason rows and every event the exit writes, and nothing else.
TEST(JsonLogSchema, NamesTheTypesOfTheReasonRowsAndTheEvents) {
  json::Value schema;
  std::string error;
  ASSERT_TRUE(json::Parse(ReadFile(Schema()), &schema, &error)) << error;
  const json::Value* properties = schema.Find("properties");
  ASSERT_NE(properties, nullptr);
  const auto enumOf = [&](const char* member) {
    std::vector<std::string> names;
    const json::Value* m = properties->Find(member);
    const json::Value* e = m != nullptr ? m->Find("enum") : nullptr;
    if (e != nullptr) {
      for (const json::Value& v : e->items) names.push_back(v.text);
    }
    return names;
  };
  std::vector<std::string> types;
  for (const AutoReasonRow& r : kAutoReasons) types.push_back(r.typeWord);
  EXPECT_EQ(enumOf(kMemberType), types);
  EXPECT_EQ(enumOf(kMemberEvent), (std::vector<std::string>{kEventAllowed, kEventRefused,
                                                            kEventWouldRefuse, kEventChanged}));
}

TEST_F(SimJsonLog, TheReportOfARolloutListsWhatTheAuditAdmittedAndThePolicyRefuses) {
  home_->Write("talvek.receiver.ini", "[default]\nScyExit = /x/scy(E)\n");
  auto run = [&](const std::string& config, const std::vector<qmsim::Channel>& channels) {
    WriteConfig("LogMode = N\nLogFormat = JSON\nRotateLogDaily = N\nAllowRcvr = Y\n"
                "SetSecurityExit = Y\nUseNamingStandard = Y\n" + config);
    qmsim::ExitInstance exit(module());
    ASSERT_EQ(exit.Init(), MQXCC_OK);
    for (const qmsim::Channel& c : channels) exit.Define(c);
    exit.Term();
  };
  qmsim::Channel good = MakeChannel(MQCHT_RECEIVER, "TO.A");
  qmsim::Channel named = MakeChannel(MQCHT_RECEIVER, "BAD.B", "10.9.9.9");
  named.partner = "P'x";
  qmsim::Channel client = MakeChannel(MQCHT_SVRCONN, "TO.APP", "10.7.7.7", "app");
  client.partner = "";
  run("AuditOnly = Y\nNamingStandard = TO.*\n", {good, named, client});
  ASSERT_EQ(std::rename(HomeLog().c_str(), (HomeLog() + ".1").c_str()), 0);
  home_->Write("talvek.log", "2026/12/31 23:00:00.000 TALVEK I:  a text line\n");
  std::string current = ReadFile(HomeLog());
  run("NamingStandard = TO.*;BAD.*\n", {good, named, client});
  // A record that its writer has not finished yet.
  std::FILE* f = std::fopen(HomeLog().c_str(), "a");
  ASSERT_NE(f, nullptr);
  std::fputs("{\"time\":\"2026-12-31T23:59", f);
  std::fclose(f);

  const std::string check = std::string(TALVEK_CHECK_PROGRAM) + " --report '" + HomeLog() + "'";
  std::string out;
  ASSERT_EQ(RunCommand(check + " --json", &out), 0) << out;
  json::Value report;
  std::string error;
  ASSERT_TRUE(json::Parse(out, &report, &error)) << error << "\n" << out;
  ASSERT_EQ(report.Find("files")->items.size(), 2u);
  EXPECT_EQ(report.Find("files")->items[0].text, HomeLog() + ".1");
  EXPECT_EQ(report.Find("files")->items[1].text, HomeLog());
  EXPECT_EQ(report.Find("text_lines")->integer, 1);
  EXPECT_EQ(report.Find("partial")->integer, 1);
  EXPECT_EQ(report.Find("unreadable")->integer, 0);
  const json::Value& rcvr = *report.Find("per_type")->Find("RCVR");
  EXPECT_EQ(rcvr.Find("allowed")->integer, 4);
  EXPECT_EQ(rcvr.Find("refused")->integer, 0);
  EXPECT_EQ(rcvr.Find("would_refuse")->integer, 1);
  EXPECT_EQ(rcvr.Find("changed")->integer, 4);
  const json::Value& svrconn = *report.Find("per_type")->Find("SVRCONN");
  EXPECT_EQ(svrconn.Find("allowed")->integer, 1);
  EXPECT_EQ(svrconn.Find("refused")->integer, 1);
  EXPECT_EQ(svrconn.Find("would_refuse")->integer, 1);
  const json::Value& perRule = *report.Find("per_rule");
  EXPECT_EQ(perRule.Find("NamingStandard")->Find("would_refuse")->integer, 1);
  EXPECT_EQ(perRule.Find("AllowSvrConn")->Find("refused")->integer, 1);
  EXPECT_EQ(perRule.Find("AllowSvrConn")->Find("would_refuse")->integer, 1);
  EXPECT_EQ(perRule.Find("AllowSvrConn")->Find("rule_code")->integer,
            kAdmissionRules[RULE_TYPE_SWITCH].feedback);
  // The would-refuse channels of the audit, with their addresses and partners.
  const json::Value& would = *report.Find("would_refuse");
  ASSERT_EQ(would.items.size(), 2u);
  std::set<std::string> wouldNames;
  for (const json::Value& w : would.items) {
    wouldNames.insert(w.Text("channel") + "|" + w.Text("conname") + "|" + w.Text("partner") +
                      "|" + w.Text("rule"));
  }
  EXPECT_EQ(wouldNames, (std::set<std::string>{"BAD.B|10.9.9.9|P'x|NamingStandard",
                                               "TO.APP|10.7.7.7||AllowSvrConn"}));
  // To review: the client, which the policy refuses now; not BAD.B, which the wider
  // naming standard admits.
  const json::Value& review = *report.Find("review");
  ASSERT_EQ(review.items.size(), 1u);
  EXPECT_EQ(review.items[0].Text("channel"), "TO.APP");
  EXPECT_EQ(review.items[0].Text("rule"), "AllowSvrConn");
  EXPECT_TRUE(review.items[0].Find("refused_since")->boolean);
  ASSERT_EQ(report.Find("refused")->items.size(), 1u);
  EXPECT_EQ(report.Find("refused")->items[0].Text("channel"), "TO.APP");
  // The changes written per channel.
  const json::Value& changes = *report.Find("changes");
  ASSERT_EQ(changes.items.size(), 2u);
  for (const json::Value& c : changes.items) {
    EXPECT_EQ(c.Find("count")->integer, 2) << c.Text("channel");
    EXPECT_EQ(c.Find("changes")->Text("ScyExit"), "/x/scy(E)");
  }

  // The text form: the same lists, names escaped as the exit's text lines escape them.
  out.clear();
  ASSERT_EQ(RunCommand(check, &out), 0) << out;
  EXPECT_THAT(out, ::testing::HasSubstr("RCVR 'BAD.B' on 'QM1' from '10.9.9.9' partner "
                                        "'P\\x27x' remote user 'mqm': NamingStandard (1 time"));
  const std::size_t reviewAt = out.find("To review before AuditOnly = N");
  ASSERT_NE(reviewAt, std::string::npos);
  EXPECT_THAT(out.substr(reviewAt),
              ::testing::HasSubstr("SVRCONN 'TO.APP' on 'QM1' from '10.7.7.7' partner '' "
                                   "remote user 'app': AllowSvrConn (1 time"));
  EXPECT_THAT(out.substr(reviewAt), ::testing::HasSubstr("; refused since)"));
  EXPECT_THAT(out, ::testing::HasSubstr("1 line still being written"));

  // No log at all is an error; a missing backup is not looked for.
  out.clear();
  EXPECT_EQ(RunCommand(std::string(TALVEK_CHECK_PROGRAM) + " --report '" + home_->path() +
                    "none.log' 2>/dev/null",
                &out),
            2);
  (void)current;
}

}  // namespace
