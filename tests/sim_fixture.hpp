// Fixture of the simulator tests: the test build of the module loaded once, and per
// test a fresh exit directory (TALVEK_HOME) with the configuration the test writes.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <ostream>
#include <tuple>
#include <string>
#include <vector>

#include "exit/paths.hpp"
#include "exit/talvek.hpp"
#include "tests/support.hpp"
#include "tools/qmsim.hpp"

class SimTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    module_ = new qmsim::Module;
    std::string error;
    ASSERT_TRUE(module_->Load(TALVEK_TEST_MODULE, &error)) << error;
  }
  static void TearDownTestSuite() {
    delete module_;
    module_ = nullptr;
  }

  void SetUp() override {
    home_ = std::make_unique<testing_support::TempDir>();
    setenv(kHomeVariable, home_->path().c_str(), 1);
    testing_support::RemoveFile(DefaultLog());
  }
  void TearDown() override { unsetenv(kHomeVariable); }

  // The module's own default log file, where temporary blocks write.
  static std::string DefaultLog() { return std::string(TALVEK_TEST_HOME) + "talvek.log"; }
  std::string HomeLog() const { return home_->path() + "talvek.log"; }

  // Writes talvek.ini: the given lines after a LogFile line pointing into the
  // test's directory.
  void WriteConfig(const std::string& lines) {
    home_->Write("talvek.ini", "LogFile = " + HomeLog() + "\n" + lines);
  }

  // The messages of a log file, without their prefixes.
  static std::vector<std::string> Messages(const std::string& path) {
    return testing_support::LogMessages(path);
  }

  static const qmsim::Module& module() { return *module_; }

  std::unique_ptr<testing_support::TempDir> home_;
  static inline qmsim::Module* module_ = nullptr;
};

// A fixed MQCD field without its trailing blanks.
template <std::size_t M>
std::string FieldText(const char (&field)[M]) {
  std::string s(field, M);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// Both ways a queue manager calls the exit, for the tables that must decide alike
// in each: with MQXR_INIT and MQXR_TERM around the definitions, and with the
// automatic-definition reason alone.
inline constexpr qmsim::CallingPattern kCallingPatterns[] = {qmsim::CallingPattern::kWithInit,
                                                             qmsim::CallingPattern::kNoInit};

namespace qmsim {
inline void PrintTo(CallingPattern p, std::ostream* os) {
  *os << (p == CallingPattern::kNoInit ? "without MQXR_INIT" : "with MQXR_INIT");
}
}  // namespace qmsim

// A table test run once per calling pattern: the case is the first of the pair.
template <typename Case>
class SimTableTest
    : public SimTest,
      public ::testing::WithParamInterface<std::tuple<Case, qmsim::CallingPattern>> {
 protected:
  const Case& TestCase() const { return std::get<0>(this->GetParam()); }
  qmsim::CallingPattern Pattern() const { return std::get<1>(this->GetParam()); }
  // An exit instance called the way the parameter says.
  qmsim::ExitInstance Instance() const { return qmsim::ExitInstance(module(), Pattern()); }
};

// The table's cases, each in both calling patterns.
template <typename Case, std::size_t N>
auto InBothPatterns(const Case (&cases)[N]) {
  return ::testing::Combine(::testing::ValuesIn(cases), ::testing::ValuesIn(kCallingPatterns));
}

// The information line of a call that had no initialisation call of its own.
inline bool IsNoInitLine(const std::string& message) {
  return message.rfind("No MQXR_INIT came before this ", 0) == 0;
}

inline qmsim::Channel MakeChannel(MQLONG type, const std::string& name,
                                  const std::string& conname = "10.20.30.40(1414)",
                                  const std::string& user = "mqm") {
  qmsim::Channel c;
  c.type = type;
  c.name = name;
  c.conname = conname;
  c.remote_user = user;
  c.partner = "QM2";
  return c;
}
