// talvek-check: the administrator's dry run. It loads a talvek module as a queue
// manager does, describes one channel from the command line, runs initialisation,
// one automatic definition and termination, and prints the answer, the rule that
// decided, the definition fields the exit changed and the log lines it wrote.
//
// The exit only ever sees a scratch copy of the configuration, in a directory of
// our own that is removed at the end. The copy of talvek.ini keeps every line at
// its number and with its bytes but one: the LogFile line that counts names a log
// file in that directory instead (or, without one, such a line is appended), so the
// log, its backups and its day marker all stay there. The lines shown name the
// administrator's files, not the copies.
//
// With --lint it instead checks a configuration directory as the exit reads it,
// through the exit's own configuration check, and prints a "finding: file:line:
// kind: text" line for everything the exit would silently default, ignore or cut or
// that never matches what it is written for, and "note: ..." lines on what a
// configuration read as written makes the queue manager do.
//
// With --lint-file it checks one file as the exit would read it in its place, and
// with --test it runs a file of policy test cases, each as a dry run.
//
// With --report it reads the exit's JSON log records and summarises the decisions;
// with --chlauth it prints the channel authentication records of the policy.
//
// Exit status: 0 defined, 1 refused, 2 usage error or unreadable input; for --lint
// and --lint-file 0 clean (notes at most), 1 findings, 2 unreadable; for --test 0
// every case as expected, 1 a case differs, 2 a malformed case or unreadable input;
// for --report 0, or 2 when no log could be read; for --chlauth 0 the whole policy
// as records, 1 some of it not, 2 unreadable.
#include <cstring>
#include <iostream>
#include <string>

#include "common/deliverable.hpp"
#include "common/platform.hpp"
#include "tools/check_report.hpp"
#include "tools/chlauth.hpp"
#include "tools/log_report.hpp"
#include "tools/qmsim.hpp"
#include "tools/talvek_check_options.hpp"
#include "tools/talvek_dryrun.hpp"
#include "tools/talvek_lint.hpp"
#include "tools/talvek_policy_test.hpp"


// The common library is linked in only to read configuration files as the exit
// does; it logs nothing here (every lookup runs with a level below all thresholds).
const DeliverableIdentity kDeliverable = {"TALVEK-CHECK", "/dev/null", ZET_PLATFORM_LABEL,
                                          "1.0.0.0", /*RotationErrorThreshold=*/999,
                                          /*CopyBlockSize=*/1024};

using check::kDefined;
using check::Options;

namespace {

constexpr char kModuleName[] = "talvek";

int PrintVersion(const Options& opt, const std::string& modulePath) {
  qmsim::Module module;
  std::string error;
  if (!module.Load(modulePath, &error)) {
    return check::Failure(opt.json, "cannot load " + modulePath + ": " + error);
  }
  if (opt.json) {
    std::cout << "{\"status\":" << kDefined << ",\"module\":" << check::Quoted(modulePath)
              << ",\"version\":" << check::Quoted(module.Version())
              << "}\n";
  } else {
    std::cout << "talvek version " << module.Version() << " (" << modulePath << ")\n";
  }
  return kDefined;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  std::string problem = check::ParseArguments(argc, argv, &opt);
  if (!problem.empty()) {
    // Asked for JSON anywhere on the line, even where parsing stopped: the answer
    // is JSON.
    for (int i = 1; i < argc; ++i) opt.json |= std::strncmp(argv[i], "--json", 6) == 0;
    return check::UsageError(opt.json, problem);
  }
  if (opt.help) {
    std::cout << check::UsageText();
    return kDefined;
  }
  std::string modulePath = opt.module.empty() ? check::ProgramDirectory() + kModuleName : opt.module;
  if (opt.version) return PrintVersion(opt, modulePath);
  if (!opt.lintFile.empty()) return check::RunLintFile(opt);
  if (!opt.testFile.empty()) return check::RunPolicyTests(opt, modulePath);
  if (opt.lint) return check::RunLint(opt);
  if (opt.chlauth) return check::RunChlauth(opt);
  if (opt.report) return check::RunReport(opt);
  return check::RunDryRun(opt, modulePath);
}
