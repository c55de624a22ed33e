// Log rotation at the exit's initialisation, through the simulated queue manager:
// once a day however many instances start together. The day marker written by the
// test with a day that is neither today nor tomorrow stands for "another day".
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/rotate_support.hpp"
#include "tests/sim_fixture.hpp"

using testing_support::ReadFile;

namespace {

using rotate_support::CountIf;
using rotate_support::OtherDay;
using rotate_support::Today;

class SimRotateTest : public SimTest {
 protected:
  std::string Log(const std::string& suffix = "") const { return HomeLog() + suffix; }
  void Put(const std::string& suffix, const std::string& content) {
    home_->Write("talvek.log" + suffix, content);
  }
};

TEST_F(SimRotateTest, InitialisationRotatesOnceADayAndOnlyWhenSwitchedOn) {
  struct Case {
    const char* rotateDaily;
    bool rotates;
  } const kCases[] = {{"Y", true}, {"N", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.rotateDaily);
    for (const char* s : {"", ".1", ".2", ".3", ".day"}) testing_support::RemoveFile(Log(s));
    WriteConfig(std::string("RotateLogDaily = ") + c.rotateDaily + "\nBackupLogFileCount = 2\n");
    Put("", "L\n");
    Put(".1", "A\n");
    Put(".day", OtherDay() + "\n");

    for (int init = 0; init < 2; ++init) {  // the second instance starts the same day
      qmsim::ExitInstance instance(module());
      EXPECT_EQ(instance.Init(), MQXCC_OK);
      EXPECT_EQ(instance.Term(), MQXCC_OK);
    }

    EXPECT_EQ(ReadFile(Log(".day")), (c.rotates ? Today() : OtherDay()) + "\n");
    EXPECT_EQ(ReadFile(Log(".1")), c.rotates ? "L\n" : "A\n");
    EXPECT_EQ(ReadFile(Log(".2")), c.rotates ? "A\n" : "");
    EXPECT_EQ(ReadFile(Log()), c.rotates ? "" : "L\n");  // at level N an init writes nothing
  }
}

// The lines about configuration mistakes are written after the rotation, so the
// administrator finds them at the top of the day's new log, not in its backup.
TEST_F(SimRotateTest, ConfigurationFindingsOpenTheNewLog) {
  WriteConfig("UseAllowIP = Yes\nAllowRcvr = Y\n");
  Put("", "L\n");
  Put(".day", OtherDay() + "\n");
  qmsim::ExitInstance instance(module());
  EXPECT_EQ(instance.Init(), MQXCC_OK);
  EXPECT_EQ(instance.Term(), MQXCC_OK);
  EXPECT_EQ(ReadFile(Log(".1")), "L\n");
  EXPECT_EQ(CountIf(Messages(Log()), "UseAllowIP = 'Yes' is not accepted"), 1);
}

using rotate_support::TogetherCase;

class SimRotateTogetherTest : public SimRotateTest,
                              public ::testing::WithParamInterface<TogetherCase> {};

// All instances are released at once on a new day; each then defines one channel
// and ends. One rotation: each backup moved one place, the old log whole in .1,
// every instance's admission line in the new log.
TEST_P(SimRotateTogetherTest, InstancesStartingTogetherRotateOnce) {
  const TogetherCase& c = GetParam();
  WriteConfig("LogMode = V\nBackupLogFileCount = 4\nAllowRcvr = Y\n");
  std::string original;
  for (int i = 0; i < 100; ++i) original += "line " + std::to_string(i) + " of yesterday\n";
  Put("", original);
  Put(".1", "A\n");
  Put(".2", "B\n");
  Put(".day", OtherDay() + "\n");

  auto instance = [&](int n) {
    qmsim::ExitInstance exitInstance(module());
    exitInstance.Init();
    exitInstance.Define(MakeChannel(MQCHT_RECEIVER, "TO.I" + std::to_string(n)));
    exitInstance.Term();
  };
  ASSERT_TRUE(rotate_support::RunTogether(c.threads, c.count, instance));

  EXPECT_EQ(ReadFile(Log(".day")), Today() + "\n");
  EXPECT_EQ(ReadFile(Log(".1")).compare(0, original.size(), original), 0);
  EXPECT_EQ(ReadFile(Log(".2")), "A\n");
  EXPECT_EQ(ReadFile(Log(".3")), "B\n");
  EXPECT_EQ(ReadFile(Log(".4")), "");

  std::vector<std::string> current = Messages(Log());
  std::vector<std::string> all = Messages(Log(".1"));
  all.insert(all.end(), current.begin(), current.end());
  EXPECT_EQ(CountIf(all, "Successfully rotated the log file : '" + Log() + "'"), 1);
  EXPECT_EQ(CountIf(all, "RotateLogFiles(): same day - skipping log rotation."), c.count - 1);
  for (int n = 0; n < c.count; ++n) {
    EXPECT_EQ(CountIf(current, "Allowing automatic channel creation: QMgr='QM1' ChlName='TO.I" +
                                   std::to_string(n) + "'"),
              1)
        << n;
  }
  EXPECT_EQ(CountIf(all, "Allowing automatic channel creation"), c.count);
}

INSTANTIATE_TEST_SUITE_P(Instances, SimRotateTogetherTest,
                         ::testing::Values(TogetherCase{"processes", false, 32},
                                           TogetherCase{"threads", true, 32}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
