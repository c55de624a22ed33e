// System information: host name, user, day, directories from the environment, the
// environment dump with secret values masked, code decoding and sleeps.
#include "common/zetcmn/sysinfo.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "common/deliverable.hpp"
#include "common/fixed.hpp"
#include "common/zetio.hpp"
#include "tests/support.hpp"

extern "C" {
// C linkage makes this name the C library's own variable, which the dump tests below walk and
// replace.
extern char** environ;
}

namespace {

using testing_support::LogMessage;
using testing_support::ReadLines;
using testing_support::TempDir;

// The cast to unsigned char matters because std::tolower is undefined for negative arguments other
// than EOF, and bytes from 0x80 up are negative where char is signed.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

using SysInfoTest = testing_support::LogFileTest;

// Sets or unsets one environment variable for the life of the object.
class ScopedEnv {
 public:
  // The old value is copied before the change, since the pointer from getenv may not survive
  // setenv or unsetenv. A null value unsets the variable, while "" sets it to an empty text; the
  // path tests depend on that difference.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) {
      had_ = true;
      old_ = old;
    }
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // Restoring tells a variable that was unset from one that was empty, so the next case or test
  // finds the environment as it was before.
  ~ScopedEnv() {
    if (had_) {
      setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  // An owned copy, because the destructor needs the name again after the caller's pointer may be
  // gone.
  std::string name_;
  bool had_ = false;
  std::string old_;
};

// Runs fn in a child process; returns its exit status, or 77 when fn reports that
// the system does not allow what it needs.
int InChild(int (*fn)(const LogIniFileParms*), const LogIniFileParms* parms) {
  // The child works on a copy of this process, so a changed host name namespace or user id stays
  // there. What comes back is the exit status and whatever the child wrote to files.
  pid_t pid = fork();
  // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
  // otherwise run or be flushed twice.
  if (pid == 0) _exit(fn(parms));
  int status = 0;
  // Waiting here also means that the child's log lines are complete before the parent reads them.
  waitpid(pid, &status, 0);
  // A child ended by a signal gives 99, which fails the callers' check for 0 and is not mistaken
  // for the skip code 77.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST_F(SysInfoTest, HostNameIsLowerCasedWithoutTrailingBlanksAndTracedAtVerbose) {
  // In a UTS namespace of its own the child can choose its host name.
  parms_.LogMode = LOG_LEVEL_VERBOSE;
  // The lambda captures nothing, as it must convert to a plain function pointer; its data comes
  // through the parameter block.
  int rc = InChild(
      [](const LogIniFileParms* p) -> int {
        // Creating a UTS namespace needs a privilege that many test machines do not give, so a
        // refusal leads to a skip and not to a failure.
        if (unshare(CLONE_NEWUTS) != 0) return 77;
        // 'A' and 'Z' are lowered; '@' and '[' beside them stay as they are.
        const char name[] = "@AZ[MyHost.Example   ";
        // The size leaves out the terminator but keeps the three trailing blanks, so they become
        // part of the host name that has to be trimmed.
        if (sethostname(name, sizeof name - 1) != 0) return 77;
        char out[HOST_NAME_SIZE] = "previous";
        GetHostName(out, p);
        // The verdict travels as the exit status, because a failed expectation recorded in the
        // child would not reach the parent's test result.
        return std::strcmp(out, "@az[myhost.example") == 0 ? 0 : 1;
      },
      &parms_);
  if (rc == 77) GTEST_SKIP() << "no permission to set a host name in a new UTS namespace";
  ASSERT_EQ(rc, 0);
  // The line was written by the child and is read here from the shared log. Verbose gives just
  // this line; the entry line appears at debug, as the next test shows.
  EXPECT_EQ(Messages(), std::vector<std::string>{std::string(kDeliverable.PlatformLabel) +
                                                 " hostname = '@az[myhost.example'"});
}

TEST_F(SysInfoTest, HostNameMatchesTheSystemsAndTracesOnlyFromVerbose) {
  // The zeroed array and the size less one keep the name terminated even if gethostname cuts it.
  char raw[HOST_NAME_SIZE] = {};
  ASSERT_EQ(gethostname(raw, HOST_NAME_SIZE - 1), 0);
  // The expected value repeats the conversion under test on the raw name: lower case first, then
  // trailing blanks removed.
  std::string expected = Lower(raw);
  while (!expected.empty() && expected.back() == ' ') expected.pop_back();

  char out[HOST_NAME_SIZE] = {};
  GetHostName(out, &parms_);
  EXPECT_EQ(out, expected);
  EXPECT_TRUE(Messages().empty()) << "level 2000 traces nothing";

  // The log is still empty at this point, so the list below holds just what the debug call writes:
  // the entry line, then the result.
  parms_.LogMode = LOG_LEVEL_DEBUG;
  GetHostName(out, &parms_);
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "GetHostName()",
                            std::string(kDeliverable.PlatformLabel) + " hostname = '" + expected +
                                "'"}));
}

TEST_F(SysInfoTest, UserIdIsTheUpperCasedEffectiveUserReplacingThePreviousContent) {
  struct passwd* pw = getpwuid(geteuid());
  ASSERT_NE(pw, nullptr);
  // The name is cut to leave room for the terminator, so a longer login name is expected to be
  // shortened and not to overflow.
  std::string expected = Upper(std::string(pw->pw_name).substr(0, USER_ID_SIZE - 1));

  char out[USER_ID_SIZE];
  // Filling the array leaves no terminator in it, so the function has to write its own. The digits
  // at the front would show up if the result were appended to the old content.
  std::memset(out, 'x', sizeof out);
  std::memcpy(out, "01234", 5);
  parms_.LogMode = LOG_LEVEL_VERBOSE;
  GetSystemUserID(out, &parms_);
  EXPECT_STREQ(out, expected.c_str());
  // The first line carries the name as the system gives it, neither cut nor upper-cased; the
  // second carries the value that is returned.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"UserIDFromSystem=" + std::string(pw->pw_name),
                                                  "Using SystemUserID of " + expected}));
}

TEST_F(SysInfoTest, UnknownUserBecomesMQM) {
  // Becoming uid 54321 through setresuid takes root, so without it the test is skipped.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become a user without an entry";
  ASSERT_EQ(getpwuid(54321), nullptr) << "uid 54321 is expected to have no entry";
  parms_.LogMode = LOG_LEVEL_VERBOSE;
  // The child logs as that user, who may not be able to enter the build tree (a
  // clone in a 0700 directory): it gets a directory of its own under /tmp.
  struct stat tmp {};
  // The execute bit for others on a directory is the right to pass through it, which the child
  // needs to reach its log.
  if (stat("/tmp", &tmp) != 0 || (tmp.st_mode & S_IXOTH) == 0) {
    GTEST_SKIP() << "/tmp cannot be entered by other users";
  }
  // mkdtemp replaces the six X characters in place, so this has to be a writable array and not a
  // pointer to a literal.
  char made[] = "/tmp/talvek-nouser.XXXXXX";
  if (mkdtemp(made) == nullptr) GTEST_SKIP() << "no directory can be made under /tmp";
  const std::string log = std::string(made) + "/test.log";
  // The destructor also runs when a skip or a failed assertion leaves the test early. The log goes
  // first, because rmdir removes only an empty directory.
  struct Cleanup {
    std::string dir, log;
    ~Cleanup() {
      unlink(log.c_str());
      rmdir(dir.c_str());
    }
  } cleanup{made, log};
  // mkdtemp creates the directory with mode 0700; the wider mode lets the other user create the
  // log in it.
  ASSERT_EQ(chmod(made, 0777), 0);
  // The path has to be set before InChild forks, as the child sees the parameters as they were at
  // that moment.
  std::snprintf(parms_.LogFile, sizeof parms_.LogFile, "%s", log.c_str());
  int rc = InChild(
      [](const LogIniFileParms* p) -> int {
        // Real, effective and saved ids all change, but in the child alone: the parent stays root
        // and can still delete the other user's file.
        if (setresuid(54321, 54321, 54321) != 0) return 77;
        char out[USER_ID_SIZE] = "01234";
        GetSystemUserID(out, p);
        return std::strcmp(out, "MQM") == 0 ? 0 : 1;
      },
      &parms_);
  if (rc == 77) GTEST_SKIP() << "setresuid refused";
  ASSERT_EQ(rc, 0);
  // The system name is empty because the uid has no entry, and MQM takes its place.
  EXPECT_EQ(testing_support::LogMessages(log),
            (std::vector<std::string>{"UserIDFromSystem=", "Using SystemUserID of MQM"}));
}

TEST_F(SysInfoTest, CurrentDayIsTheTwoDigitLocalDayOfTheMonth) {
  // "%d" pads with a zero, so the seventh gives "07" and the text is two digits long on each day.
  auto today = [] {
    std::time_t now = std::time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    char day[DAY_SIZE];
    std::strftime(day, sizeof day, "%d", &local);
    return std::string(day);
  };
  // The day is read before and after the call, so a run that crosses midnight accepts either
  // value.
  std::string before = today();
  char out[DAY_SIZE] = "xx";
  parms_.LogMode = LOG_LEVEL_DEBUG;
  GetCurrentDay(out, &parms_);
  std::string after = today();
  ASSERT_EQ(std::strlen(out), 2u);
  EXPECT_TRUE(out == before || out == after) << out;
  EXPECT_EQ(Messages(), (std::vector<std::string>{"GetCurrentDay()",
                                                  "GetCurrentDay(): Today: " + std::string(out)}));
}

// The second name must stay the first plus "_QM1", since GetHomeEnvVariable is called with kVar
// and the suffix "QM1" and looks up the joined name.
constexpr char kVar[] = "ZETSYSINFO_TEST_DIR";
constexpr char kVarQm[] = "ZETSYSINFO_TEST_DIR_QM1";

// The pointers are borrowed: the long values point into strings that must outlive the table.
struct PathCase {
  const char* what;
  const char* value;       // null: unset
  const char* defaultDir;
  std::string expected;
};

TEST_F(SysInfoTest, PathFromEnvironmentOrDefaultEndsWithSlash) {
  // The lengths surround the limit of 512 characters. With the slash and the terminator, 512 fills
  // the 514 bytes of the output exactly; 600 has to be cut to the same size.
  const std::string v511(511, 'a');
  const std::string v512(512, 'b');
  const std::string v600(600, 'c');
  // An empty or blank value counts as set: it gives an empty result without a slash and the
  // default is not used. Trailing blanks are removed from a value but kept in a default.
  const PathCase cases[] = {
      {"unset uses the default", nullptr, "/var/mqm/exits64", "/var/mqm/exits64/"},
      {"default keeps its blanks", nullptr, "/d  ", "/d  /"},
      {"default already ends in slash", nullptr, "/d/", "/d/"},
      {"value with trailing blanks", "/opt/x   ", "/var/mqm/exits64", "/opt/x/"},
      {"empty value beats the default", "", "/var/mqm/exits64", ""},
      {"blank value beats the default", "   ", "/var/mqm/exits64", ""},
      {"value of 511 characters", v511.c_str(), "/d", v511 + "/"},
      {"value of 512 characters", v512.c_str(), "/d", v512 + "/"},
      {"value cut to 512 characters", v600.c_str(), "/d", v600.substr(0, 512) + "/"},
  };
  for (const auto& c : cases) {
    ScopedEnv env(kVar, c.value);
    // The eight spare bytes filled with '#' reveal a write past the documented size, and any stale
    // content the function fails to terminate.
    char out[ENV_PATH_SIZE + 8];
    std::memset(out, '#', sizeof out);
    GetPathEnvVariable(out, c.defaultDir, kVar, &parms_);
    EXPECT_EQ(out, c.expected) << c.what;
    EXPECT_EQ(out[ENV_PATH_SIZE], '#') << c.what << ": wrote past 514 bytes";
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(SysInfoTest, HomeVariablePrefersTheQualifiedName) {
  struct Case {
    const char* what;
    const char* qualified;
    const char* plain;
    const char* expected;
  } cases[] = {
      {"qualified set", "/qm1", "/plain", "/qm1/"},
      {"qualified empty still wins", "", "/plain", ""},
      {"only plain set", nullptr, "/plain", "/plain/"},
      {"neither set", nullptr, nullptr, "/default/"},
  };
  for (const auto& c : cases) {
    // Both variables are set or unset for each case, so neither the outer environment nor the case
    // before can decide the result.
    ScopedEnv q(kVarQm, c.qualified);
    ScopedEnv p(kVar, c.plain);
    char out[ENV_PATH_SIZE] = {};
    GetHomeEnvVariable(out, "/default", kVar, "QM1", &parms_);
    EXPECT_STREQ(out, c.expected) << c.what;
  }

  // At debug level only its own entry line is written.
  parms_.LogMode = LOG_LEVEL_DEBUG;
  char out[ENV_PATH_SIZE] = {};
  GetHomeEnvVariable(out, "/default", kVar, "QM1", &parms_);
  EXPECT_EQ(Messages(), std::vector<std::string>{"GetHomeEnvVariable()"});
}

TEST_F(SysInfoTest, HomeVariableNameIsCutAt255Characters) {
  // name + "_" + suffix is 260 characters; the lookup uses its first 255.
  const std::string name(250, 'Z');
  const std::string suffix = "ABCDEFGHI";
  // 250 + 1 + 9 = 260 characters are cut to 255, which keeps the name, the underscore and "ABCD".
  // A lookup by the full name would miss this variable and return "/default/".
  const std::string cut = (name + "_" + suffix).substr(0, 255);
  ScopedEnv q(cut.c_str(), "/cut");
  char out[ENV_PATH_SIZE] = {};
  GetHomeEnvVariable(out, "/default", name.c_str(), suffix.c_str(), &parms_);
  EXPECT_STREQ(out, "/cut/");
}

TEST(IsSecretVariableName, MatchesSecretLookingNamesInAnyCase) {
  const char* masked[] = {"PASSWORD",     "db_password",   "MQ_PASSWD",   "LdapPassw",
                          "GPG_PASSPHRASE", "passphrase",  "CLIENT_SECRET", "secretName",
                          "GITHUB_TOKEN", "tokenfile",     "AWS_CREDENTIALS", "Credential",
                          "MYAPIKEY",     "my_api_key_2",  "ADMIN_PWD",   "admin_pwd",
                          "SSL_KEY",      "tls_Key",       "MQ_PASS",     "PASSWD",
                          "PASS",         "mq_pass_file",  "PASSPORT",    "PASS_WORD",
                          "LDAP_PW",      "ldap_pw",       "_PW",
                          "KEYPWD",       "keypwd",        "MY_PWDX",     "PWDFILE",
                          "MQ_KEYSTORE_PIN", "pin",        "SimPin",      "PIN_CODE",
                          "Pwd_",         "XPWD",          "OLDPWD2",
                          "AWS_CRED",     "cred_file",     "PRIVATE_KEY_FILE", "x_private_key",
                          "GIT_AUTH",     "OAuthClient",   "XAUTHORITY"};
  const char* plain[] = {"PATH",  "HOME",  "PAS",   "PWD",    "OLDPWD", "pwd",   "OldPwd", "KEY",
                         "KEYRING", "MONKEY", "_KEYS", "TOKE", "API_KE", "SECRE", "LANG",
                         "PW",    "MY_PWS", "LDAP_PWX", "PA_SS", "PI", "P_IN", "PW_D",
                         "CRE",   "AUT",   "PRIVATE_KE", "PRIVATEKEYS"};
  for (const char* n : masked) {
    EXPECT_TRUE(IsSecretVariableName(n, static_cast<int>(std::strlen(n)))) << n;
  }
  for (const char* n : plain) {
    EXPECT_FALSE(IsSecretVariableName(n, static_cast<int>(std::strlen(n)))) << n;
  }
  // Only the given length is the name: what follows is the value.
  EXPECT_FALSE(IsSecretVariableName("A=TOKEN", 1));
  EXPECT_TRUE(IsSecretVariableName("DB_KEY=x", 6));
  EXPECT_FALSE(IsSecretVariableName("DB_KEY=x", 5));
  EXPECT_FALSE(IsSecretVariableName("", 0));
  EXPECT_FALSE(IsSecretVariableName(nullptr, 3));
}

// Replaces the process environment with a fixed list for the life of the object.
class FakeEnvironment {
 public:
  // The entries must be in their final place before their addresses are taken: short strings may
  // keep their characters inside the object, so a later move or growth would leave pointers_
  // dangling.
  explicit FakeEnvironment(std::vector<std::string> entries) : entries_(std::move(entries)) {
    for (auto& e : entries_) pointers_.push_back(e.data());
    // Code that walks environ stops at a null pointer, so the list has to end with one.
    pointers_.push_back(nullptr);
    saved_ = environ;
    environ = pointers_.data();
  }
  ~FakeEnvironment() { environ = saved_; }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
  char** saved_ = nullptr;
};

TEST_F(SysInfoTest, EnvironmentDumpWritesNothingBelowDebug) {
  parms_.LogMode = LOG_LEVEL_VERBOSE;
  DumpEnvironmentVariables(&parms_);
  // The raw lines are checked, so even the heading would be noticed.
  EXPECT_TRUE(ReadLines(log_).empty());
}

TEST_F(SysInfoTest, EnvironmentDumpWritesEveryEntryWithSecretsMasked) {
  parms_.LogMode = LOG_LEVEL_DEBUG;
  {
    // The inner block puts the real environment back before the checks run. In the github_token
    // entry the name ends at the first '=', and the rest, including the second '=', is the secret.
    FakeEnvironment env({"PATH=/usr/bin:/bin", "DB_PASSWORD=hunter2", "NOEQUALSIGN",
                         "github_token=ghp_abc=def", "ADMIN_PWD=pw", "TLS_KEY=k",
                         "KEYRING=plain", "EMPTY=", "PWD=/work", "MQ_PASS=qpw1",
                         "LDAP_PW=lpw2"});
    DumpEnvironmentVariables(&parms_);
  }
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "----- Environment Variables -----", "PATH=/usr/bin:/bin",
                            "DB_PASSWORD=********", "NOEQUALSIGN", "github_token=********",
                            "ADMIN_PWD=********", "TLS_KEY=********", "KEYRING=plain", "EMPTY=",
                            "PWD=/work", "MQ_PASS=********", "LDAP_PW=********"}));
  // The whole file is searched, not just the parsed messages. The shortest value is looked for as
  // "=k" with a newline, since a bare "k" also occurs in github_token.
  std::string all = testing_support::ReadFile(log_);
  for (const char* secret : {"hunter2", "ghp_abc", "=pw", "=k\n", "qpw1", "lpw2"}) {
    EXPECT_EQ(all.find(secret), std::string::npos) << secret;
  }
}

TEST_F(SysInfoTest, EnvironmentDumpMasksPinsKeyPasswordsAndSecretsInsideValues) {
  parms_.LogMode = LOG_LEVEL_DEBUG;
  const std::string longHead = "LONG=" + std::string(2040, 'x') + ";password=";
  {
    FakeEnvironment env({
        "MQ_KEYSTORE_PIN=1234", "KEYPWD=kp99", "OLDPWD=/old",
        "DB_URL=jdbc:db2://h:50000/DB:user=u;password=s3cr;retrieveMessagesFromServer=true",
        "MQ_URL=mysql://h/db?user=u&Passwd=xy7&z=1", "ODBC=Driver=x;PWD=odbc1;UID=u",
        "LIST=pwd=a1,pwd=bb22 tail", "QUOTED=opts='password=q9' x", "END=password=e5",
        "EMPTYPW=password=;next", "NOKEY=passwordless=yes;pwdx=1", "PWD=/here/pwd=not",
        "HTTPS_PROXY=http://proxyuser:Pr0xyPass@proxy:8080",
        "MQ_AMQP=amqp://app:S3cr3t@mq.example.com:5672/vh",
        "AT_IN_URL=http://u:p@ss@host/x", "NO_PW_URL=https://user@host/x;ftp://h:21/p",
        "OIDC=client_id=abc&client_secret=cs77&scope=x", "SESSION=id=1;TOKEN=tk55;x",
        "HDR=Authorization: Bearer eyJ0.x9 next",
        longHead + "cut8",
    });
    DumpEnvironmentVariables(&parms_);
  }
  const std::vector<std::string> expected = {
      "----- Environment Variables -----",
      "MQ_KEYSTORE_PIN=********",
      "KEYPWD=********",
      "OLDPWD=/old",
      "DB_URL=jdbc:db2://h:50000/DB:user=u;password=********;retrieveMessagesFromServer=true",
      "MQ_URL=mysql://h/db?user=u&Passwd=********&z=1",
      "ODBC=Driver=x;PWD=********;UID=u",
      "LIST=pwd=********,pwd=******** tail",
      "QUOTED=opts='password=********' x",
      "END=password=********",
      "EMPTYPW=password=********;next",
      "NOKEY=passwordless=yes;pwdx=1",
      "PWD=/here/pwd=********",
      "HTTPS_PROXY=http://proxyuser:********@proxy:8080",
      "MQ_AMQP=amqp://app:********@mq.example.com:5672/vh",
      "AT_IN_URL=http://u:********@host/x",
      "NO_PW_URL=https://user@host/x;ftp://h:21/p",
      "OIDC=client_id=abc&client_secret=********&scope=x",
      "SESSION=id=1;TOKEN=********;x",
      "HDR=Authorization: Bearer ******** next",
  };
  const std::vector<std::string> messages = Messages();
  ASSERT_EQ(messages.size(), expected.size() + 1);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(messages[i], expected[i]);
  // An entry too long for the masking buffer is cut, and says so: nothing after
  // the cut is shown.
  const std::string& cut = messages.back();
  EXPECT_EQ(cut.size(), 2047u);
  EXPECT_EQ(cut.substr(0, 5), "LONG=");
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  std::string all = testing_support::ReadFile(log_);
  for (const char* secret : {"1234", "kp99", "s3cr", "xy7", "odbc1", "a1", "bb22", "q9", "e5",
                             "cut8", "Pr0xyPass", "S3cr3t", "p@ss", "cs77", "tk55", "eyJ0"}) {
    EXPECT_EQ(all.find(secret), std::string::npos) << secret;
  }
}

TEST_F(SysInfoTest, EnvironmentDumpOfTheRealEnvironmentHasOneLinePerEntry) {
  // Set before the count, so the test's own variable is one of the entries counted.
  ScopedEnv secret("ZETSYSINFO_TEST_SECRET", "do-not-log-me");
  std::size_t entries = 0;
  for (char** e = environ; *e != nullptr; ++e) ++entries;
  parms_.LogMode = LOG_LEVEL_DEBUG;
  DumpEnvironmentVariables(&parms_);
  auto messages = Messages();
  ASSERT_EQ(messages.size(), entries + 1);
  EXPECT_EQ(messages[0], "----- Environment Variables -----");
  EXPECT_NE(std::find(messages.begin(), messages.end(), "ZETSYSINFO_TEST_SECRET=********"),
            messages.end());
}

// Both functions return a fixed name for a known code and otherwise the caller's buffer, so that
// result lasts only as long as the buffer and its content.
TEST(CodeDecoding, KnownCodesGiveTheirNamesOthersTheCodeInTheBuffer) {
  const std::pair<char, const char*> platforms[] = {
      {'A', "AIX"},     {'H', "HPUX"},   {'I', "IBM i"},   {'L', "Linux"}, {'M', "macOS"},
      {'S', "Solaris"}, {'T', "Tandem"}, {'W', "Windows"}, {'Z', "z/OS"}};
  const std::pair<char, const char*> types[] = {{'N', "Native"}, {'J', "Java"}, {'D', "DotNet"}};
  char buffer[2] = {'#', '#'};
  for (const auto& [code, name] : platforms) {
    EXPECT_STREQ(GetPlatformName(code, buffer), name) << code;
  }
  for (const auto& [code, name] : types) {
    EXPECT_STREQ(GetApplicationType(code, buffer), name) << code;
  }
  EXPECT_EQ(buffer[0], '#') << "a known code leaves the buffer alone";

  // A lower-case 'l' is not Linux, so the match is case-sensitive. The zero code is stored like
  // the others and reads as an empty text.
  for (char code : {'Q', 'l', '\0'}) {
    EXPECT_EQ(GetPlatformName(code, buffer), buffer) << int(code);
    EXPECT_EQ(buffer[0], code);
    EXPECT_EQ(buffer[1], '\0');
  }
  // 'L' is a platform but not an application type; the two code sets are separate.
  EXPECT_EQ(GetApplicationType('L', buffer), buffer);
  EXPECT_STREQ(buffer, "L");
}

// Just the return values are checked, not the time that passes, so a busy machine cannot make this
// fail.
TEST(Sleeps, ReturnZeroOnSuccess) {
  EXPECT_EQ(MilliSecondSleep(0), 0);
  EXPECT_EQ(MilliSecondSleep(2), 0);
  EXPECT_EQ(nodoff(0), 0);
  EXPECT_EQ(nodoff(2), 0);
  EXPECT_EQ(nodoff(-1), -1) << "a negative wait is refused by the system";
}

}  // namespace
