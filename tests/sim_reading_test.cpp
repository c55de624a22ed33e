// What the exit cannot read as written never loosens a rule: each configuration
// file is read once, and a rule whose line is cut, lacks '=' or holds a malformed
// entry refuses; a per-channel file with such a line for a key the call uses, a
// near miss of one, or marks that hide text, is not used (and under
// RefusePartnerMismatch = Y its channel is refused); every entry of a
// cluster-sender's connection name is checked.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/sim_fixture.hpp"

using ::testing::HasSubstr;
using testing_support::ReadFile;

namespace {


// A per-channel file's place: content, or one of these stand-ins.
constexpr char kLinkLoop[] = "<link loop>";
// Place compares content with these markers as whole strings, so a case cannot ask for a file
// holding exactly this text.
constexpr char kDirectory[] = "<directory>";
constexpr char kFifo[] = "<fifo>";

// One row of the table: the files to lay out, the channel to propose, and what must come back. The
// configuration and file texts are std::string because rows join them from shared pieces and some
// hold NUL bytes, which a C string would end at.
struct ReadingCase {
  const char* what;
  std::string config;   // talvek.ini after its LogFile line
  // It goes under the receiver name whatever the type is, and the rows that fill it or the
  // fallback all use MQCHT_RECEIVER.
  std::string file;     // content of qm1.receiver.ini, a stand-in, or "" for none
  // The rows that fill this leave file empty, so no file of the queue manager's own is placed
  // beside the fallback.
  std::string fallback; // the same for talvek.receiver.ini
  // The config of each row switches this type on (AllowRcvr, AllowSvrConn or AllowClusSdr), so a
  // refusal has to come from the rule under test and not from a type that was never allowed.
  MQLONG type;
  const char* channel;
  // One plain address for receivers and server-connections. For cluster-senders it is a list with
  // ports, split by commas, where a blank may follow the comma.
  const char* conname;
  const char* partner;
  MQLONG expected;
  // The value "mqm" also makes the test check that the proposed security exit is still in place.
  const char* mcaUser;   // MCAUserIdentifier after the call ("mqm" as proposed)
  const char* logLine;   // a part of some error line, "" for none expected
};

// GoogleTest finds this through the parameter's type and prints the row's description; without it,
// a failing case would be shown as raw bytes.
std::ostream& operator<<(std::ostream& os, const ReadingCase& c) { return os << c.what; }

// SetMCAUser and SetSecurityExit are on so that a file that is used leaves a trace: app42 in the
// user field means it was taken, while mqm means that nothing was.
const std::string kPartnerRule =
    "AllowRcvr = Y\nRefusePartnerMismatch = Y\nSetMCAUser = Y\nSetSecurityExit = Y\n";
// The name matches the channel the receiver rows propose. Lines under another heading, such as
// [OTHER], belong to a different channel and must not affect the result.
const std::string kSection = "[QM42.TO.QM1]\n";
// The length puts the cut inside the value. "Partner = " takes 10 characters and the blanks 2033,
// which makes 2043, so the first 2046 characters end after "QM*". Read that way, the pattern would
// admit QMEVIL, although the full QM*.PROD does not. The whole line has 2051 characters. MCAUser
// and ScyExit are as long as Partner, so their values are cut after three characters too.
const std::string kBlanks(2033, ' ');

// The text in UTF-16 (little-endian) with its byte-order mark.
std::string Utf16(const std::string& text) {
  std::string out = "\xFF\xFE";
  // Each byte gets a zero high byte, which is right for ASCII text only: "QM" becomes 51 00 4D 00
  // after the mark. The zeros between the letters keep a bytewise search for "Partner" from
  // finding it.
  for (char c : text) {
    out += c;
    out += '\0';
  }
  return out;
}

const ReadingCase kCases[] = {
    // Lines longer than a record in a per-channel file.
    {"Partner on an over-long line", kPartnerRule,
     kSection + "Partner = " + kBlanks + "QM*.PROD\nMCAUser = app42\n", "", MQCHT_RECEIVER,
     "QM42.TO.QM1", "10.30.1.7", "QMEVIL", MQXCC_SUPPRESS_FUNCTION, "mqm", "longer than 2046"},
    {"MCAUser on an over-long line", "AllowRcvr = Y\nSetMCAUser = Y\n",
     kSection + "MCAUser = " + kBlanks + "admin_ro\n", "", MQCHT_RECEIVER, "QM42.TO.QM1",
     "10.30.1.7", "QM42", MQXCC_OK, "mqm", "longer than 2046"},
    {"ScyExit on an over-long line", kPartnerRule,
     kSection + "ScyExit = " + kBlanks + "/opt/exits/scy_strict(Entry)\nMCAUser = app42\n", "",
     MQCHT_RECEIVER, "QM42.TO.QM1", "10.30.1.7", "QM42", MQXCC_SUPPRESS_FUNCTION, "mqm",
     "longer than 2046"},
    // Near misses of Partner: not read, so the file is not used.
    {"Partner spelt right refuses", kPartnerRule, kSection + "Partner = QM42\nMCAUser = app42\n",
     "", MQCHT_RECEIVER, "QM42.TO.QM1", "10.30.1.7", "EVILQM", MQXCC_SUPPRESS_FUNCTION, "mqm", ""},
    {"Partner spelt right admits its partner", kPartnerRule,
     kSection + "Partner = QM42\nMCAUser = app42\n", "", MQCHT_RECEIVER, "QM42.TO.QM1",
     "10.30.1.7", "QM42", MQXCC_OK, "app42", ""},
    {"partner in lower case", kPartnerRule, kSection + "partner = QM42\nMCAUser = app42\n", "",
     MQCHT_RECEIVER, "QM42.TO.QM1", "10.30.1.7", "EVILQM", MQXCC_SUPPRESS_FUNCTION, "mqm",
     "resembles"},
    {"Partner indented", kPartnerRule, kSection + " Partner = QM42\nMCAUser = app42\n", "",
     MQCHT_RECEIVER, "QM42.TO.QM1", "10.30.1.7", "EVILQM", MQXCC_SUPPRESS_FUNCTION, "mqm",
     "resembles"},
    {"Partner with a tab before '='", kPartnerRule,
     kSection + "Partner\t= QM42\nMCAUser = app42\n", "", MQCHT_RECEIVER, "QM42.TO.QM1",
     "10.30.1.7", "EVILQM", MQXCC_SUPPRESS_FUNCTION, "mqm", "resembles"},
    {"Partner with ':'", kPartnerRule, kSection + "Partner: QM42\nMCAUser = app42\n", "",
     MQCHT_RECEIVER, "QM42.TO.QM1", "10.30.1.7", "EVILQM", MQXCC_SUPPRESS_FUNCTION, "mqm",
     "resembles"},
    {"Partners", kPartnerRule, kSection + "Partners = QM42\nMCAUser = app42\n", "",
     MQCHT_RECEIVER, "QM42.TO.QM1", "10.30.1.7", "EVILQM", MQXCC_SUPPRESS_FUNCTION, "mqm",
     "resembles"},
    {"Partner without '='", kPartnerRule, kSection + "Partner QM42\nMCAUser = app42\n", "",
     MQCHT_RECEIVER, "QM42.TO.QM1", "10.30.1.7", "EVILQM", MQXCC_SUPPRESS_FUNCTION, "mqm",
     "has no '='"},
    {"a near miss in another channel's section changes nothing", kPartnerRule,
     kSection + "Partner = QM42\nMCAUser = app42\n[OTHER]\npartner = X\n", "", MQCHT_RECEIVER,
     "QM42.TO.QM1", "10.30.1.7", "QM42", MQXCC_OK, "app42", ""},
    // The fallback file is probed as the queue manager's own one.
    {"fallback a link loop", kPartnerRule, "", kLinkLoop, MQCHT_RECEIVER, "QM42.TO.QM1",
     "10.30.1.7", "QM42", MQXCC_SUPPRESS_FUNCTION, "mqm", "cannot be looked at"},
    {"fallback a directory", kPartnerRule, "", kDirectory, MQCHT_RECEIVER, "QM42.TO.QM1",
     "10.30.1.7", "QM42", MQXCC_SUPPRESS_FUNCTION, "mqm", "is not a regular file"},
    {"fallback a FIFO", kPartnerRule, "", kFifo, MQCHT_RECEIVER, "QM42.TO.QM1", "10.30.1.7",
     "QM42", MQXCC_SUPPRESS_FUNCTION, "mqm", "is not a regular file"},
    {"fallback a regular file", kPartnerRule, "", kSection + "Partner = QM42\nMCAUser = fb\n",
     MQCHT_RECEIVER, "QM42.TO.QM1", "10.30.1.7", "QM42", MQXCC_OK, "fb", ""},
    // Marks that hide Partner.
    {"carriage returns only", kPartnerRule, "[QM42.TO.QM1]\rPartner = QM42\rMCAUser = app42\r",
     "", MQCHT_RECEIVER, "QM42.TO.QM1", "10.30.1.7", "EVILQM", MQXCC_SUPPRESS_FUNCTION, "mqm",
     "carriage returns without a line feed"},
    {"a NUL byte", kPartnerRule,
     kSection + std::string("MCAUser = app42\0Partner = QM42\n", 31), "", MQCHT_RECEIVER,
     "QM42.TO.QM1", "10.30.1.7", "EVILQM", MQXCC_SUPPRESS_FUNCTION, "mqm", "NUL bytes"},
    {"UTF-16", kPartnerRule, Utf16(kSection + "Partner = QM42\nMCAUser = app42\n"), "",
     MQCHT_RECEIVER, "QM42.TO.QM1", "10.30.1.7", "EVILQM", MQXCC_SUPPRESS_FUNCTION, "mqm",
     "UTF-16 byte-order mark"},
    // Block entries that cannot be read as written block everything.
    {"block entry with a comment", "AllowSvrConn = Y\nBlockIP = 10.1.99.0/24 # test subnet\n",
     "", "", MQCHT_SVRCONN, "APP.ONE", "10.1.99.7", "", MQXCC_SUPPRESS_FUNCTION, "mqm",
     "BlockIP entry '10.1.99.0/24 # test subnet' cannot be read as written"},
    {"block network with a leading zero", "AllowSvrConn = Y\nBlockIP = 10.1.099.0/24\n", "", "",
     MQCHT_SVRCONN, "APP.ONE", "10.1.99.7", "", MQXCC_SUPPRESS_FUNCTION, "mqm",
     "the rule BlockIP refuses every"},
    {"block network of three parts", "AllowSvrConn = Y\nBlockIP = 10.1.99/24\n", "", "",
     MQCHT_SVRCONN, "APP.ONE", "10.1.99.7", "", MQXCC_SUPPRESS_FUNCTION, "mqm",
     "the rule BlockIP refuses every"},
    {"block networks joined by ','", "AllowSvrConn = Y\nBlockIP = 10.1.99.0/24,10.2.0.0/16\n",
     "", "", MQCHT_SVRCONN, "APP.ONE", "10.1.99.7", "", MQXCC_SUPPRESS_FUNCTION, "mqm",
     "the rule BlockIP refuses every"},
    {"malformed block list refuses every address", "AllowSvrConn = Y\nBlockIP = 10.1.99/24\n",
     "", "", MQCHT_SVRCONN, "APP.ONE", "10.5.5.5", "", MQXCC_SUPPRESS_FUNCTION, "mqm",
     "BlockIP cannot be read as written"},
    {"malformed per-type block list refuses its type only",
     "AllowSvrConn = Y\nAllowRcvr = Y\nBlockIP.SvrConn = 10.1.99/24\n", "", "", MQCHT_RECEIVER,
     "APP.ONE", "10.1.99.7", "", MQXCC_OK, "mqm", "BlockIP.SvrConn entry"},
    // A per-type list without '=' refuses its type, never "*".
    {"per-type list without '='",
     "AllowSvrConn = Y\nUseAllowIP = Y\nAllowIP = 10.30.0.0/16\nAllowIP.SvrConn 10.1.0.0/16\n", "",
     "", MQCHT_SVRCONN, "APP.ONE", "192.0.2.66", "", MQXCC_SUPPRESS_FUNCTION, "mqm",
     "AllowIP.SvrConn has no '='"},
    {"per-type list with ' : '",
     "AllowSvrConn = Y\nUseAllowIP = Y\nAllowIP = 10.30.0.0/16\nAllowIP.SvrConn : 10.1.0.0/16\n",
     "", "", MQCHT_SVRCONN, "APP.ONE", "192.0.2.66", "", MQXCC_SUPPRESS_FUNCTION, "mqm",
     "AllowIP.SvrConn has no '='"},
    // A rule's switch that cannot be read as written does not switch the rule off.
    {"AllowIP's switch with a comment", "AllowSvrConn = Y\nUseAllowIP = Y # on\n"
     "AllowIP = 10.1.0.0/16\n", "", "", MQCHT_SVRCONN, "APP.ONE", "192.0.2.9", "",
     MQXCC_SUPPRESS_FUNCTION, "mqm", "UseAllowIP cannot be read as written"},
    {"AllowIP's switch as Yes, inside the list", "AllowSvrConn = Y\nUseAllowIP = Yes\n"
     "AllowIP = 10.1.0.0/16\n", "", "", MQCHT_SVRCONN, "APP.ONE", "10.1.2.3", "",
     MQXCC_SUPPRESS_FUNCTION, "mqm", "the rule AllowIP refuses every"},
    {"AllowIP's switch without '='", "AllowSvrConn = Y\nUseAllowIP Y\nAllowIP = 10.1.0.0/16\n",
     "", "", MQCHT_SVRCONN, "APP.ONE", "192.0.2.9", "", MQXCC_SUPPRESS_FUNCTION, "mqm",
     "UseAllowIP cannot be read as written"},
    {"NamingStandard's switch as TRUE", "AllowRcvr = Y\nUseNamingStandard = TRUE\n"
     "NamingStandard = APP.*\n", "", "", MQCHT_RECEIVER, "EVIL.X", "10.1.2.3", "",
     MQXCC_SUPPRESS_FUNCTION, "mqm", "the rule NamingStandard refuses every"},
    {"a switch read as N is N", "AllowSvrConn = Y\nUseAllowIP = n\nAllowIP = 10.1.0.0/16\n", "",
     "", MQCHT_SVRCONN, "APP.ONE", "192.0.2.9", "", MQXCC_OK, "mqm", ""},
    {"partner rule switch as Yes", "AllowRcvr = Y\nRefusePartnerMismatch = Yes\nSetMCAUser = Y\n",
     kSection + "Partner = QM42\nMCAUser = app42\n", "", MQCHT_RECEIVER, "QM42.TO.QM1",
     "10.30.1.7", "EVILQM", MQXCC_SUPPRESS_FUNCTION, "mqm", "Y is used: a partner that matches"},
    // Every entry of a cluster-sender's connection name.
    {"second entry blocked", "AllowClusSdr = Y\nUseAllowIP = Y\nAllowIP = 10.9.*\n"
     "BlockIP = 10.1.99.0/24\n", "", "", MQCHT_CLUSSDR, "TO.QM1", "10.9.1.1(1414),10.1.99.7(1414)",
     "QM2", MQXCC_SUPPRESS_FUNCTION, "mqm", ""},
    {"second entry a host name", "AllowClusSdr = Y\nUseAllowIP = Y\nAllowIP = 10.9.*\n"
     "BlockIP = 10.1.99.0/24\n", "", "", MQCHT_CLUSSDR, "TO.QM1",
     "10.9.1.1(1414),evil.example.com(1414)", "QM2", MQXCC_SUPPRESS_FUNCTION, "mqm",
     "cannot be checked against a network"},
    {"leading zero", "AllowClusSdr = Y\nBlockIP = 10.1.99.0/24\n", "", "", MQCHT_CLUSSDR,
     "TO.QM1", "10.1.99.07(1414)", "QM2", MQXCC_SUPPRESS_FUNCTION, "mqm",
     "no address in the strict form"},
    {"three parts", "AllowClusSdr = Y\nBlockIP = 10.1.99.0/24\n", "", "", MQCHT_CLUSSDR,
     "TO.QM1", "10.1.25351(1414)", "QM2", MQXCC_SUPPRESS_FUNCTION, "mqm",
     "no address in the strict form"},
    {"hex", "AllowClusSdr = Y\nBlockIP = 10.1.99.0/24\n", "", "", MQCHT_CLUSSDR, "TO.QM1",
     "0x0a016307(1414)", "QM2", MQXCC_SUPPRESS_FUNCTION, "mqm", "no address in the strict form"},
    {"every entry inside", "AllowClusSdr = Y\nUseAllowIP = Y\nAllowIP = 10.9.*\n"
     "BlockIP = 10.1.99.0/24\n", "", "", MQCHT_CLUSSDR, "TO.QM1", "10.9.1.1(1414), 10.9.1.2(1414)",
     "QM2", MQXCC_OK, "mqm", ""},
};

class SimReading : public SimTest, public ::testing::WithParamInterface<ReadingCase> {
 protected:
  void Place(const std::string& name, const std::string& content) {
    const std::string path = home_->path() + name;
    // Empty content means that no file exists at all, which is not the same as a file of zero
    // length; a row cannot ask for the latter.
    if (content.empty()) return;
    if (content == kLinkLoop) {
      // The link names itself as its target, so following it fails with ELOOP although the
      // directory entry exists. The exit must not take that failure for a missing file.
      ASSERT_EQ(::symlink(path.c_str(), path.c_str()), 0);
    } else if (content == kDirectory) {
      ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    } else if (content == kFifo) {
      // Nothing ever writes to this FIFO. A plain blocking open for reading would wait for a
      // writer and hang the test, so the type has to be found out before the open.
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else {
      home_->Write(name, content);
    }
  }
};

// Runs one row from start to end: lay out the files, initialise an exit instance, propose the
// channel, then compare the answer, the changed channel fields and the log.
TEST_P(SimReading, NothingUnreadLoosensARule) {
  const ReadingCase& c = GetParam();
  // LogMode comes first and the row's own lines follow it. The error lines looked for at the end
  // must therefore appear at level N.
  WriteConfig("LogMode = N\n" + c.config);
  Place("qm1.receiver.ini", c.file);
  Place("talvek.receiver.ini", c.fallback);
  qmsim::ExitInstance exit(module());
  // Initialisation succeeds even when the configuration holds a malformed rule; the refusal shows
  // up only in the answer to Define.
  ASSERT_EQ(exit.Init(), MQXCC_OK);
  qmsim::Channel channel = MakeChannel(c.type, c.channel, c.conname);
  channel.partner = c.partner;
  // These two proposed values serve as markers: the per-channel files name other users, so a
  // change here shows that a file was applied.
  channel.mca_user = "mqm";
  channel.security = {"prop/scy(S)", "psd"};
  MQCD cd;
  EXPECT_EQ(exit.Define(channel, &cd), c.expected) << ReadFile(HomeLog());
  EXPECT_EQ(FieldText(cd.MCAUserIdentifier), c.mcaUser);
  // This covers refused channels as well as admitted ones whose file was not used, such as the
  // over-long MCAUser row, which expects MQXCC_OK with the user unchanged.
  if (std::string(c.mcaUser) == "mqm") {
    EXPECT_EQ(FieldText(cd.SecurityExit), "prop/scy(S)") << "nothing taken from the file";
  }
  EXPECT_EQ(exit.Term(), MQXCC_OK);
  // With an empty logLine the log is not examined. Otherwise one message containing the text is
  // enough, and other messages may stand beside it.
  if (c.logLine[0] != '\0') {
    EXPECT_THAT(Messages(HomeLog()), ::testing::Contains(HasSubstr(c.logLine)))
        << ReadFile(HomeLog());
  }
}

// GoogleTest numbers the cases by their place in the table, so a row inserted in the middle shifts
// the names of those after it, which matters to a filter that picks a case by number.
INSTANTIATE_TEST_SUITE_P(Reproductions, SimReading, ::testing::ValuesIn(kCases));

}  // namespace
