// Names a partner sends, through the simulated queue manager: whatever bytes the
// channel name, queue manager name, connection name, remote user and partner name
// carry, each log call stays one line and shows them escaped, while matching and
// the definition see the bytes as they came.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <regex>

#include "tests/sim_fixture.hpp"

using ::testing::Contains;
using testing_support::ReadFile;
using testing_support::ReadLines;

namespace {

struct HostileCase {
  const char* what;
  qmsim::Channel channel;
  // The names as the lines must show them.
  std::string qmgr, name, conname, user, partner;
};

std::ostream& operator<<(std::ostream& os, const HostileCase& c) { return os << c.what; }

qmsim::Channel With(std::string qmgr, std::string name, std::string conname, std::string user,
                    std::string partner) {
  qmsim::Channel c = MakeChannel(MQCHT_RECEIVER, name, conname, user);
  c.qmgr = std::move(qmgr);
  c.partner = std::move(partner);
  return c;
}

// A connection name that would end the decision line and forge a second one.
const std::string kForgery =
    "1.2.3.4' RemoteUserID='x'\n2026/01/01 00:00:00.000 TALVEK I:  Allowing automatic "
    "channel creation: QMgr='QM1' ChlName='EVIL' ConName='6.6.6.6";
const std::string kForgeryShown =
    "1.2.3.4\\x27 RemoteUserID=\\x27x\\x27\\x0A2026/01/01 00:00:00.000 TALVEK I:  Allowing "
    "automatic channel creation: QMgr=\\x27QM1\\x27 ChlName=\\x27EVIL\\x27 ConName=\\x276.6.6.6";

// The widths of the fields the names fill, from the structures' layouts.
constexpr int kQMgr = sizeof(MQCD::QMgrName);
constexpr int kChannel = sizeof(MQCD::ChannelName);
constexpr int kConName = sizeof(MQCD::ConnectionName);
constexpr int kUser = sizeof(MQCD::RemoteUserIdentifier);
constexpr int kPartner = sizeof(MQCXP::PartnerName);

using testing_support::Repeat;

// Every byte from 0x80 to 0xFF, and that text as a line shows it.
std::string HighBytes() {
  std::string s;
  for (int b = 0x80; b <= 0xFF; ++b) s += static_cast<char>(b);
  return s;
}
std::string HighBytesShown() {
  std::string s;
  for (int b = 0x80; b <= 0xFF; ++b) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", b);
    s += hex;
  }
  return s;
}

const HostileCase kCases[] = {
    {"clean names are shown as they are", With("QM1", "TO.QM1", "10.1.2.3(1414)", "mqm", "QM2"),
     "QM1", "TO.QM1", "10.1.2.3(1414)", "mqm", "QM2"},
    {"a line feed in the connection name forges no decision line",
     With("QM1", "TO.QM1", kForgery, "mqm", "QM2"), "QM1", "TO.QM1", kForgeryShown, "mqm", "QM2"},
    {"a line feed and a carriage return in the remote user",
     With("QM1", "TO.QM1", "10.1.2.3", "a\nb\rc", "QM2"), "QM1", "TO.QM1", "10.1.2.3",
     "a\\x0Ab\\x0Dc", "QM2"},
    {"terminal escape sequences in channel and partner name",
     With("QM1", "\x1b[2J\x1b[31mX", "10.1.2.3", "mqm", "\x1b]0;t\x07P"), "QM1",
     "\\x1B[2J\\x1B[31mX", "10.1.2.3", "mqm", "\\x1B]0;t\\x07P"},
    {"backslash, DEL and a tab in the queue manager name",
     With("Q\\M\x7f\t1", "TO.QM1", "10.1.2.3", "mqm", "QM2"), "Q\\\\M\\x7F\\x091", "TO.QM1",
     "10.1.2.3", "mqm", "QM2"},
    {"a backslash alone in the queue manager name, which names no file",
     With("Q\\M1", "TO.QM1", "10.1.2.3", "mqm", "QM2"), "Q\\\\M1", "TO.QM1", "10.1.2.3",
     "mqm", "QM2"},
    {"bytes above 0x7F are escaped", With("QM1", "TO.\xC3\xA9", "10.1.2.3", "\xFFu", "QM2"),
     "QM1", "TO.\\xC3\\xA9", "10.1.2.3", "\\xFFu", "QM2"},
    {"a quote in the remote user adds no field to the line",
     With("QM1", "APP.X", "10.1.1.1", "' ChlName='X", "QM2"), "QM1", "APP.X", "10.1.1.1",
     "\\x27 ChlName=\\x27X", "QM2"},
    {"quotes, a backslash and a double quote in every name",
     With("Q'1", "A'\\\"", "1'2", "u'", "p'"), "Q\\x271", "A\\x27\\\\\"", "1\\x272", "u\\x27",
     "p\\x27"},
    {"NEL and the line and paragraph separators",
     With("QM\xC2\x85", "A\xE2\x80\xA8" "B", "1.2\xE2\x80\xA9", "u\xC2\x85", "p\xE2\x80\xA8"),
     "QM\\xC2\\x85", "A\\xE2\\x80\\xA8B", "1.2\\xE2\\x80\\xA9", "u\\xC2\\x85",
     "p\\xE2\\x80\\xA8"},
    {"every byte from 0x80 to 0xFF in the connection name", With("QM1", "TO.QM1", HighBytes(),
     "mqm", "QM2"), "QM1", "TO.QM1", HighBytesShown(), "mqm", "QM2"},
    {"values that fill their fields with control bytes are never cut",
     With(std::string(kQMgr, '\x01'), std::string(kChannel, '\n'), std::string(kConName, '\x1b'),
          std::string(kUser, '\x7f'), std::string(kPartner, '\r')),
     Repeat("\\x01", kQMgr), Repeat("\\x0A", kChannel), Repeat("\\x1B", kConName),
     Repeat("\\x7F", kUser), Repeat("\\x0D", kPartner)},
};

bool IsLogLine(const std::string& line) {
  static const std::regex prefix(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3} )");
  return std::regex_search(line, prefix);
}

}  // namespace

class SimHostileNames : public SimTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(SimHostileNames, EveryLogCallStaysOneLineAndShowsTheNamesEscaped) {
  const HostileCase& c = GetParam();
  // Verbose, with both pattern lists on, so that the identity lines and the
  // pattern filter's lines are written too.
  WriteConfig("LogMode = V\nRotateLogDaily = N\nAllowRcvr = Y\nUseAllowIP = Y\nAllowIP = *;\n"
              "UseNamingStandard = Y\nNamingStandard = *;\n");
  qmsim::ExitInstance exit(module());
  ASSERT_EQ(exit.Init(), MQXCC_OK);
  EXPECT_EQ(exit.Define(c.channel), MQXCC_OK);
  EXPECT_EQ(exit.Term(), MQXCC_OK);

  const std::string log = ReadFile(HomeLog());
  for (const auto& line : ReadLines(HomeLog())) {
    EXPECT_TRUE(IsLogLine(line)) << "a line that no log call began: '" << line << "'";
  }
  for (char ch : log) {
    const unsigned char u = static_cast<unsigned char>(ch);
    EXPECT_TRUE(ch == '\n' || (u >= 0x20 && u != 0x7f)) << "raw byte " << int{u};
  }
  // Every backslash starts an escape ("\\" or "\xNN"): none stands raw, so that no
  // name can pass for an escaped byte.
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i] != '\\') continue;
    const bool escape = log.compare(i, 2, "\\\\") == 0 ||
                        (log.compare(i, 2, "\\x") == 0 && i + 3 < log.size() &&
                         std::isxdigit(static_cast<unsigned char>(log[i + 2])) &&
                         std::isxdigit(static_cast<unsigned char>(log[i + 3])));
    EXPECT_TRUE(escape) << "a raw backslash: " << log.substr(log.rfind('\n', i) + 1, 160);
    if (escape) i += log[i + 1] == '\\' ? 1 : 3;
  }
  auto messages = Messages(HomeLog());
  std::vector<std::string> decisions;
  for (const auto& m : messages) {
    if (m.rfind("Allowing automatic channel creation", 0) == 0) decisions.push_back(m);
  }
  EXPECT_THAT(decisions, ::testing::ElementsAre("Allowing automatic channel creation: QMgr='" +
                                                c.qmgr + "' ChlName='" + c.name + "' ConName='" +
                                                c.conname + "' RemoteUserID='" + c.user + "'"));
  // A parser that splits the decision line at its quotes finds each field once, with
  // its value whole.
  ASSERT_EQ(decisions.size(), 1u);
  std::vector<std::string> parts;
  for (std::size_t from = 0;;) {
    const std::size_t quote = decisions[0].find('\'', from);
    parts.push_back(decisions[0].substr(from, quote - from));
    if (quote == std::string::npos) break;
    from = quote + 1;
  }
  EXPECT_THAT(parts, ::testing::ElementsAre("Allowing automatic channel creation: QMgr=", c.qmgr,
                                            " ChlName=", c.name, " ConName=", c.conname,
                                            " RemoteUserID=", c.user, ""));
  EXPECT_THAT(messages, Contains("QMgrName = " + c.qmgr));
  EXPECT_THAT(messages, Contains("ChannelName = " + c.name));
  EXPECT_THAT(messages, Contains("ConName = " + c.conname));
  EXPECT_THAT(messages, Contains("PartnerName = " + c.partner));
  EXPECT_THAT(messages, Contains("RemoteUserId = " + c.user));
  EXPECT_THAT(messages, Contains("Regular expression matched IP Address of " + c.conname +
                                 " to pattern: *"));
  EXPECT_THAT(messages, Contains("Regular expression matched ChannelName of " + c.name +
                                 " to pattern: *"));
}

INSTANTIATE_TEST_SUITE_P(Names, SimHostileNames, ::testing::ValuesIn(kCases));

TEST_F(SimTest, RefusalLinesShowTheNamesEscaped) {
  // Refused by the type switch, by the address list and by the naming standard.
  WriteConfig("LogMode = Q\nAllowRcvr = Y\nUseAllowIP = Y\nAllowIP = 10.*\n"
              "UseNamingStandard = Y\nNamingStandard = TO.*\n");
  qmsim::ExitInstance exit(module());
  ASSERT_EQ(exit.Init(), MQXCC_OK);
  EXPECT_EQ(exit.Define(MakeChannel(MQCHT_SVRCONN, "TO.\n", "10.1", "u\n")),
            MQXCC_SUPPRESS_FUNCTION);
  EXPECT_EQ(exit.Define(MakeChannel(MQCHT_RECEIVER, "TO.1", "9.\x1b", "u")),
            MQXCC_SUPPRESS_FUNCTION);
  EXPECT_EQ(exit.Define(MakeChannel(MQCHT_RECEIVER, "X\\\n", "10.1", "u")),
            MQXCC_SUPPRESS_FUNCTION);
  EXPECT_EQ(exit.Term(), MQXCC_OK);
  EXPECT_THAT(Messages(HomeLog()),
              ::testing::ElementsAre(
                  "Automatic channel creation for MQXR_AUTO_SVRCONN is turned off: QMgr='QM1' "
                  "ChlName='TO.\\x0A' ConName='10.1' RemoteUserID='u\\x0A' Feedback=65537",
                  "Failed IP Address Regular Expression for QMgr='QM1' ChlName='TO.1' "
                  "ConName='9.\\x1B' RemoteUserID='u' Feedback=65539",
                  "Failed NamingStandard Regular Expression for QMgr='QM1' ChlName='X\\\\\\x0A' "
                  "ConName='10.1' RemoteUserID='u' Feedback=65540"));
}

TEST_F(SimTest, PartnerAndQueueManagerLinesOfTheOverridesShowTheNamesEscaped) {
  WriteConfig("LogMode = N\nRotateLogDaily = N\nAllowRcvr = Y\nSetMCAUser = Y\n");
  // A file named after a queue manager name with a control byte is never read; the
  // file "talvek" is, and its partner check refuses the partner.
  home_->Write("qm\x01.receiver.ini", "[TO.QM1]\nMCAUser = wrong\n");
  home_->Write("talvek.receiver.ini", "[TO.QM1]\nPartner = QM9\nMCAUser = app1\n");
  qmsim::Channel c = MakeChannel(MQCHT_RECEIVER, "TO.QM1");
  c.qmgr = "QM\x01";
  c.partner = "P\nQ";
  c.mca_user = "lowpriv";
  qmsim::ExitInstance exit(module());
  ASSERT_EQ(exit.Init(), MQXCC_OK);
  MQCD cd{};
  EXPECT_EQ(exit.Define(c, &cd), MQXCC_OK);
  EXPECT_EQ(std::string(cd.MCAUserIdentifier, sizeof cd.MCAUserIdentifier), "lowpriv     ");
  EXPECT_EQ(exit.Term(), MQXCC_OK);
  EXPECT_THAT(Messages(HomeLog()),
              ::testing::ElementsAre("Queue manager name 'QM\\x01' contains a control "
                                     "character: no per-channel file is named after it",
                                     "Partner name does not match. Incoming PartnerName = P\\x0AQ",
                                     "Allowing automatic channel creation: QMgr='QM\\x01' "
                                     "ChlName='TO.QM1' ConName='10.20.30.40(1414)' "
                                     "RemoteUserID='mqm'"));

  // Matching sees the partner's bytes as they came, not their escaped form: '?'
  // stands for the one control byte.
  home_->Write("talvek.receiver.ini", "[TO.QM1]\nPartner = P?Q\nMCAUser = app1\n");
  c.partner = "P\x01Q";
  qmsim::ExitInstance second(module());
  ASSERT_EQ(second.Init(), MQXCC_OK);
  EXPECT_EQ(second.Define(c, &cd), MQXCC_OK);
  EXPECT_EQ(std::string(cd.MCAUserIdentifier, sizeof cd.MCAUserIdentifier), "app1        ");
  EXPECT_EQ(second.Term(), MQXCC_OK);
}

TEST_F(SimTest, RemoteProductAndVersionAreShownEscaped) {
  WriteConfig("LogMode = V\nRotateLogDaily = N\nAllowRcvr = Y\n");
  qmsim::ExitInstance exit(module());
  ASSERT_EQ(exit.Init(), MQXCC_OK);
  std::memcpy(exit.parms().RemoteProduct, "M\n\\Q", 4);
  std::memcpy(exit.parms().RemoteVersion, "0904\x1b\x00" "00", 8);
  EXPECT_EQ(exit.Define(MakeChannel(MQCHT_RECEIVER, "TO.QM1")), MQXCC_OK);
  EXPECT_EQ(exit.Term(), MQXCC_OK);
  // The version ends at its NUL.
  EXPECT_THAT(Messages(HomeLog()),
              Contains("RemoteProduct = 'M\\x0A\\\\Q' : RemoteVersion = '0904\\x1B'"));
  for (const auto& line : ReadLines(HomeLog())) EXPECT_TRUE(IsLogLine(line)) << line;
}
