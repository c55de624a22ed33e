// The exit's entry and lifecycle through the simulated queue manager: dispatch on
// the exit identifier and reason, the block in the exit user area, the error lines
// through temporary blocks, the traces at debug level.
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tests/sim_fixture.hpp"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing_support::ReadFile;

namespace {


// Two uppercase digits for each byte, in memory order, so the result can be compared with the
// exit's own dump of the user area. The buffer of 3 holds the two digits and the terminator.
std::string HexOf(const unsigned char* bytes, int n) {
  std::string s;
  char b[3];
  for (int i = 0; i < n; ++i) {
    std::snprintf(b, sizeof(b), "%02X", bytes[i]);
    s += b;
  }
  return s;
}

// Goes through "%p" so that the expected text follows the C library, also for null, whose printed
// form differs between libraries.
std::string PointerText(const void* p) {
  char b[32];
  std::snprintf(b, sizeof(b), "%p", p);
  return b;
}

}  // namespace

TEST_F(SimTest, ModuleAnswersItsVersionThroughTheLoader) {
  EXPECT_EQ(module().Version(), EYECATCHER_Version);
  void* handle = dlopen(TALVEK_TEST_MODULE, RTLD_NOW);
  ASSERT_NE(handle, nullptr);
  auto get = reinterpret_cast<char* (*)(char**, int)>(dlsym(handle, "ZetGetVersion"));
  ASSERT_NE(get, nullptr);
  char buffer[16];
  std::memset(buffer, 'x', sizeof(buffer));
  char* p = buffer;
  EXPECT_EQ(get(&p, 3), buffer);
  EXPECT_EQ(std::string(buffer, 4), "1.0x");  // strncpy: no terminator, nothing past 3
  EXPECT_EQ(get(&p, 8), buffer);
  EXPECT_STREQ(buffer, EYECATCHER_Version);
  dlclose(handle);
}

TEST_F(SimTest, ShippedModuleCarriesItsIdentifyingTexts) {
  std::string image = ReadFile(TALVEK_SHIPPED_MODULE);
  for (const char* text :
       {"TALVEK  ", EYECATCHER_Version, __DATE__, "talvek", "Linux x86 64-bit"}) {
    EXPECT_NE(image.find(text), std::string::npos) << text;
  }
}

// The instance has a working block with its own log, yet a call with a foreign ExitId is reported
// in the default log. The termination afterwards still succeeds, so the refused call leaves the
// instance usable.
TEST_F(SimTest, OtherExitTypeIsClosedWithErrorAndNoClosingLine) {
  WriteConfig("LogMode = D\n");
  qmsim::ExitInstance exit(module());
  ASSERT_EQ(exit.Init(), MQXCC_OK);
  // At level D the initialisation has already written traces, so the test compares line counts
  // instead of expecting an empty log.
  std::size_t before = Messages(HomeLog()).size();

  MQCD cd = qmsim::MakeDefinition(MakeChannel(MQCHT_CLUSSDR, "TO.QM1"));
  EXPECT_EQ(exit.Call(MQXT_CHANNEL_SEND_EXIT, MQXR_AUTO_CLUSSDR, &cd), MQXCC_CLOSE_CHANNEL);
  EXPECT_THAT(Messages(DefaultLog()),
              ElementsAre("Error: Invalid ExitId of 13 (MQXT_CHANNEL_SEND_EXIT)"));
  EXPECT_EQ(Messages(HomeLog()).size(), before);  // not even the closing line
  EXPECT_EQ(exit.Term(), MQXCC_OK);
}

struct UnsupportedReason {
  MQLONG reason;
  // The text expected in parentheses after the number. A reason the exit has no name for repeats
  // its number, so 5 is logged as "ExitReason=5 (5)".
  const char* name;
};

class SimUnsupportedReason : public SimTest,
                             public ::testing::WithParamInterface<UnsupportedReason> {};

TEST_P(SimUnsupportedReason, IsClosedWithItsName) {
  WriteConfig("LogMode = D\nAllowClusSdr = Y\n");
  qmsim::ExitInstance exit(module());
  ASSERT_EQ(exit.Init(), MQXCC_OK);
  MG* block = nullptr;
  // The user area is a plain byte array whose first bytes hold the block's address; memcpy reads
  // the pointer without assuming alignment.
  std::memcpy(&block, exit.parms().ExitUserArea, sizeof(block));
  std::size_t before = Messages(HomeLog()).size();

  MQCD cd = qmsim::MakeDefinition(MakeChannel(MQCHT_CLUSSDR, "TO.QM1"));
  EXPECT_EQ(exit.Call(MQXT_CHANNEL_AUTO_DEF_EXIT, GetParam().reason, &cd), MQXCC_CLOSE_CHANNEL);
  EXPECT_THAT(Messages(DefaultLog()),
              ElementsAre(std::string("Unsupported channel exit reason. ExitReason=") +
                          std::to_string(GetParam().reason) + " (" + GetParam().name + ")"));
  EXPECT_EQ(Messages(HomeLog()).size(), before);
  // The real block is untouched and still serves the next call.
  MG* after = nullptr;
  std::memcpy(&after, exit.parms().ExitUserArea, sizeof(after));
  EXPECT_EQ(after, block);
  EXPECT_EQ(exit.Define(MakeChannel(MQCHT_CLUSSDR, "TO.QM1")), MQXCC_OK);
  EXPECT_EQ(exit.Term(), MQXCC_OK);
}

// Mixes reasons that have a name with numbers that have none. The -1 also shows that the value is
// printed as signed: "ExitReason=-1 (-1)".
INSTANTIATE_TEST_SUITE_P(Reasons, SimUnsupportedReason,
                         ::testing::Values(UnsupportedReason{MQXR_INIT_SEC, "MQXR_INIT_SEC"},
                                           UnsupportedReason{MQXR_MSG, "MQXR_MSG"},
                                           UnsupportedReason{0, "0"},
                                           UnsupportedReason{5, "5"},
                                           UnsupportedReason{29, "MQXR_SEC_PARMS"},
                                           UnsupportedReason{40, "40"},
                                           UnsupportedReason{-1, "-1"}));

TEST_F(SimTest, MissingConfigurationIsOneErrorLineAndRefusesEveryType) {
  // No talvek.ini at all: defaults stay, so every type is switched off, and the
  // initialisation says so once.
  qmsim::ExitInstance exit(module());
  EXPECT_EQ(exit.Init(), MQXCC_OK);
  EXPECT_THAT(Messages(DefaultLog()),
              ElementsAre("Error: " + home_->path() +
                          "talvek.ini cannot be read (No such file or directory); every "
                          "automatic definition is refused"));

  struct Case {
    MQLONG type;
    const char* reason;
  };
  for (Case c : {Case{MQCHT_CLUSSDR, "MQXR_AUTO_CLUSSDR"}, Case{MQCHT_RECEIVER, "MQXR_AUTO_RECEIVER"},
                 Case{MQCHT_SVRCONN, "MQXR_AUTO_SVRCONN"},
                 Case{MQCHT_CLUSRCVR, "MQXR_AUTO_CLUSRCVR"}}) {
    testing_support::RemoveFile(DefaultLog());
    EXPECT_EQ(exit.Define(MakeChannel(c.type, "TO.QM1")), MQXCC_SUPPRESS_FUNCTION) << c.reason;
    EXPECT_THAT(Messages(DefaultLog()),
                ElementsAre(std::string("Automatic channel creation for ") + c.reason +
                            " is turned off: QMgr='QM1' ChlName='TO.QM1' "
                            "ConName='10.20.30.40(1414)' RemoteUserID='mqm' Feedback=65537"));
  }
  EXPECT_EQ(exit.Term(), MQXCC_OK);
}

// A queue manager that calls the exit only with the automatic-definition reason:
// each call reads the configuration for itself, logs where it says, and leaves the
// user area as it found it but for the decision record.
TEST_F(SimTest, AutoDefinitionWithoutInitReadsTheConfigurationForItself) {
  WriteConfig("LogMode = D\nAllowRcvr = Y\n");
  qmsim::ExitInstance exit(module(), qmsim::CallingPattern::kNoInit);
  for (int call = 0; call < 2; ++call) {
    testing_support::RemoveFile(HomeLog());
    EXPECT_EQ(exit.Define(MakeChannel(MQCHT_RECEIVER, "TO.QM1")), MQXCC_OK);
    EXPECT_EQ(exit.Define(MakeChannel(MQCHT_SVRCONN, "TO.QM1")), MQXCC_SUPPRESS_FUNCTION);
    // Only the decision record (after the 8 bytes of the address) is left behind.
    unsigned char area[16] = {};
    std::memcpy(area + kDecisionOffset, exit.parms().ExitUserArea + kDecisionOffset,
                sizeof(AdmissionDecision));
    EXPECT_EQ(HexOf(exit.parms().ExitUserArea, 16), HexOf(area, 16));
    EXPECT_EQ(DecidingRule(exit.decision())->id, RULE_TYPE_SWITCH);

    const auto messages = Messages(HomeLog());
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         "No MQXR_INIT came before this MQXR_AUTO_RECEIVER call: it read the "
                         "configuration for itself and releases it before it returns"),
              1);
    // Each call initialises (the banner), decides and releases its block before
    // its closing line.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "-*-* MQXR_INIT *-*-"), 2);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "FreeMemory()"), 2);
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages[messages.size() - 3], "FreeMemory()");
    EXPECT_EQ(messages.back(), "--- Leaving Exit : ExitResponse=-1 (MQXCC_SUPPRESS_FUNCTION)");
    EXPECT_EQ(ReadFile(DefaultLog()), "");
  }
}

TEST_F(SimTest, AutoDefinitionWithoutInitOrConfigurationIsRefusedByTheTypeSwitch) {
  qmsim::ExitInstance exit(module(), qmsim::CallingPattern::kNoInit);
  EXPECT_EQ(exit.Define(MakeChannel(MQCHT_RECEIVER, "TO.QM1")), MQXCC_SUPPRESS_FUNCTION);
  EXPECT_THAT(Messages(DefaultLog()),
              ElementsAre("Error: " + home_->path() +
                              "talvek.ini cannot be read (No such file or directory); every "
                              "automatic definition is refused",
                          "Automatic channel creation for MQXR_AUTO_RECEIVER is turned off: "
                          "QMgr='QM1' ChlName='TO.QM1' ConName='10.20.30.40(1414)' "
                          "RemoteUserID='mqm' Feedback=65537"));
}

// A user area that is not all zeros and holds no block of ours is nothing the exit
// may start from: refused, with the error line through the default log.
TEST_F(SimTest, UserAreaWithoutABlockButNotEmptyIsRefused) {
  WriteConfig("AllowRcvr = Y\n");
  qmsim::ExitInstance exit(module());  // never initialised
  exit.parms().ExitUserArea[15] = 0x01;
  EXPECT_EQ(exit.Define(MakeChannel(MQCHT_RECEIVER, "TO.QM1")), MQXCC_SUPPRESS_FUNCTION);
  EXPECT_EQ(exit.Term(), MQXCC_OK);
  const std::string nil = PointerText(nullptr);
  const std::string area = "000000000000000000000000000000" "01";
  EXPECT_THAT(Messages(DefaultLog()),
              ElementsAre("ExitId = MQXT_CHANNEL_AUTO_DEF_EXIT : ExitReason = "
                          "MQXR_AUTO_RECEIVER : pMG = " + nil + " : ExitUserArea = " + area,
                          "ExitId = MQXT_CHANNEL_AUTO_DEF_EXIT : ExitReason = MQXR_TERM : pMG = " +
                              nil + " : ExitUserArea = " + area));
  // The error lines use the short layout of the default settings.
  for (const auto& line : testing_support::MaskedLogLines(DefaultLog())) {
    EXPECT_THAT(line, HasSubstr("YYYY/MM/DD hh:mm:ss.mmm TALVEK <E> ExitId = "));
  }
  EXPECT_EQ(ReadFile(HomeLog()), "");
}

TEST_F(SimTest, BlockWithoutEyecatcherIsRefusedAndNotReleased) {
  // Something the exit did not put there: it must neither use nor free it.
  alignas(16) unsigned char foreign[sizeof(MG)] = {};
  std::memcpy(foreign, "TALVEQ", 6);
  qmsim::ExitInstance exit(module());
  void* p = foreign;
  // Stores the address of the array, not its contents, just as the exit stores its own block.
  std::memcpy(exit.parms().ExitUserArea, &p, sizeof(p));
  EXPECT_EQ(exit.Define(MakeChannel(MQCHT_RECEIVER, "TO.QM1")), MQXCC_SUPPRESS_FUNCTION);
  EXPECT_EQ(exit.Term(), MQXCC_OK);
  auto messages = Messages(DefaultLog());
  // One line for the definition and one for the termination: the marker is checked on both calls.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_THAT(messages[0], HasSubstr("pMG = " + PointerText(foreign)));
}

TEST_F(SimTest, DebugLevelTracesInitialisationInOrder) {
  WriteConfig("LogMode = D\n");
  setenv("TALVEK_TEST_MARKER", "visible", 1);
  qmsim::ExitInstance exit(module());
  ASSERT_EQ(exit.Init(), MQXCC_OK);
  unsetenv("TALVEK_TEST_MARKER");
  auto messages = Messages(HomeLog());

  auto index = [&](const std::string& text) {
    for (std::size_t i = 0; i < messages.size(); ++i) {
      if (messages[i].rfind(text, 0) == 0) return static_cast<int>(i);
    }
    return -1;
  };
  int env = index("----- Environment Variables -----");
  int marker = index("TALVEK_TEST_MARKER=visible");
  int banner = index("-*-* MQXR_INIT *-*-");
  int pointers = index("ExitId = MQXT_CHANNEL_AUTO_DEF_EXIT : ExitReason = MQXR_INIT : pMG = ");
  int report = index("TALVEK version " EYECATCHER_Version " (Linux x86 64-bit) {");
  int closing = index("--- Leaving Exit : ExitResponse=0 (MQXCC_OK)");
  ASSERT_GE(env, 0);
  EXPECT_GT(marker, env);
  EXPECT_GT(banner, marker);
  EXPECT_GT(pointers, banner);
  EXPECT_GT(report, pointers);
  EXPECT_EQ(closing, static_cast<int>(messages.size()) - 1);

  // The user area now shows the block's address, as stored in its first 8 bytes.
  MG* block = nullptr;
  std::memcpy(&block, exit.parms().ExitUserArea, sizeof(block));
  EXPECT_EQ(messages[pointers],
            "ExitId = MQXT_CHANNEL_AUTO_DEF_EXIT : ExitReason = MQXR_INIT : pMG = " +
                PointerText(block) + " : ExitUserArea = " + HexOf(exit.parms().ExitUserArea, 16));
  // Long layout with the unit column from level V on.
  auto lines = testing_support::MaskedLogLines(HomeLog());
  EXPECT_THAT(lines[banner], ::testing::MatchesRegex(
                                 R"(YYYY/MM/DD hh:mm:ss\.mmm \{PID:TID\} TALVEK I:  talvek\([0-9]+\) +-\*-\* MQXR_INIT \*-\*-)"));

  std::size_t before = messages.size();
  EXPECT_EQ(exit.Term(), MQXCC_OK);
  messages = Messages(HomeLog());
  std::vector<std::string> tail(messages.begin() + static_cast<long>(before), messages.end());
  EXPECT_THAT(tail, ElementsAre(::testing::StartsWith("ExitId = MQXT_CHANNEL_AUTO_DEF_EXIT : "
                                                      "ExitReason = MQXR_TERM : pMG = "),
                                "-*-* MQXR_TERM *-*-", "--- Leaving Exit ---", "FreeMemory()",
                                std::string(69, '-')));
  EXPECT_EQ(ReadFile(DefaultLog()), "");
}

TEST_F(SimTest, InstancesInOneProcessKeepTheirOwnConfiguration) {
  WriteConfig("AllowRcvr = Y\n");
  qmsim::ExitInstance first(module());
  ASSERT_EQ(first.Init(), MQXCC_OK);

  testing_support::TempDir other;
  other.Write("talvek.ini", "LogFile = " + other.path() + "talvek.log\nAllowSvrConn = Y\n");
  setenv(kHomeVariable, other.path().c_str(), 1);
  qmsim::ExitInstance second(module());
  ASSERT_EQ(second.Init(), MQXCC_OK);

  EXPECT_EQ(first.Define(MakeChannel(MQCHT_RECEIVER, "A")), MQXCC_OK);
  EXPECT_EQ(first.Define(MakeChannel(MQCHT_SVRCONN, "B")), MQXCC_SUPPRESS_FUNCTION);
  EXPECT_EQ(second.Define(MakeChannel(MQCHT_RECEIVER, "C")), MQXCC_SUPPRESS_FUNCTION);
  EXPECT_EQ(second.Define(MakeChannel(MQCHT_SVRCONN, "D")), MQXCC_OK);
  EXPECT_EQ(first.Term(), MQXCC_OK);
  EXPECT_EQ(second.Term(), MQXCC_OK);
  EXPECT_EQ(Messages(HomeLog()).size(), 2u);
  EXPECT_EQ(Messages(other.path() + "talvek.log").size(), 2u);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// With the heap exhausted the initialisation fails: the user area holds null,
// later definitions are refused and termination releases nothing.
TEST_F(SimTest, FailedAllocationRefusesEveryDefinition) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Everything is built before the heap runs dry, and CE is called directly,
    // since the simulator's own calls allocate.
    MQCXP parms;
    std::memset(&parms, 0, sizeof(parms));
    parms.Version = MQCXP_CURRENT_VERSION;
    parms.ExitId = MQXT_CHANNEL_AUTO_DEF_EXIT;
    std::memset(parms.ExitUserArea, 0xAB, sizeof(parms.ExitUserArea));
    MQCD init = qmsim::MakeDefinition(qmsim::Channel{});
    MQCD receiver = qmsim::MakeDefinition(MakeChannel(MQCHT_RECEIVER, "TO.QM1"));
    auto call = [&parms](MQLONG reason, MQCD* cd) {
      parms.ExitReason = reason;
      module().CallCE(&parms, cd);
      return parms.ExitResponse;
    };
    rlimit limit = {};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = 256u << 20;
    setrlimit(RLIMIT_AS, &limit);
    // Take every block the heap can still give (through a volatile, so that the
    // compiler cannot drop the allocations).
    for (std::size_t size = 1u << 20; size >= 16;) {
      void* volatile taken = std::malloc(size);
      if (taken == nullptr) size /= 2;
    }
    int rc = 0;
    if (call(MQXR_INIT, &init) != MQXCC_SUPPRESS_FUNCTION) rc |= 1;
    void* block = &rc;
    std::memcpy(&block, parms.ExitUserArea, sizeof(block));
    if (block != nullptr) rc |= 2;
    if (call(MQXR_AUTO_RECEIVER, &receiver) != MQXCC_SUPPRESS_FUNCTION) rc |= 4;
    if (call(MQXR_TERM, &init) != MQXCC_OK) rc |= 8;
    _exit(rc);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  auto messages = Messages(DefaultLog());
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_THAT(messages[0], HasSubstr("ExitReason = MQXR_INIT : pMG = " + PointerText(nullptr)));
  EXPECT_THAT(messages[1], HasSubstr("ExitReason = MQXR_AUTO_RECEIVER : pMG = "));
  EXPECT_THAT(messages[2], HasSubstr("ExitReason = MQXR_TERM : pMG = "));
}
#endif
