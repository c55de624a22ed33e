// qmsim: drives a talvek module through a simulated queue manager over a list of
// channels, printing each decision and the log lines the exit wrote for it.
//
//   qmsim --module PATH --home DIR --channels FILE [--qmgr NAME] [--no-init]
//
// The configuration files (*.ini) of DIR are copied into a fresh work directory,
// which becomes TALVEK_HOME, talvek.ini with its LogFile naming a log there, so a
// run never writes beside the configuration or to the log it names; the lines the
// exit logs there are printed. Each line of FILE is: TYPE NAME CONNAME [REMOTEUSER
// [PARTNER]], TYPE one of CLUSSDR, CLUSRCVR, RCVR, SVRCONN; '#' starts a comment
// line. With --no-init the exit is called as by a queue manager that sends only the
// automatic-definition reason: no MQXR_INIT before the channels and no MQXR_TERM
// after them.
//
// Exit status: 0 when every step worked, 1 after any error (a configuration that
// cannot be copied, an unreadable module or channel list, a line that names no
// channel type), 2 for a usage error. Refusals are answers, not errors.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/deliverable.hpp"
#include "common/platform.hpp"
#include "exit/paths.hpp"
#include "mq/zetmq.hpp"
#include "tools/dryrun.hpp"
#include "tools/qmsim.hpp"

// The common library is linked in for the configuration's copy (its reading of
// talvek.ini) and the scratch directory's files; it logs nothing here.
const DeliverableIdentity kDeliverable = {"QMSIM", "/dev/null", ZET_PLATFORM_LABEL, "1.0.0.0",
                                          /*RotationErrorThreshold=*/999,
                                          /*CopyBlockSize=*/1024};

namespace {

struct Options {
  std::string module;
  std::string home;
  std::string channels;
  std::string qmgr = "QM1";
  bool noInit = false;
};

int Usage() {
  std::cerr << "usage: qmsim --module PATH --home DIR --channels FILE [--qmgr NAME] "
               "[--no-init]\n";
  return 2;
}

// The response's name as the MQ layer gives it; "?" for a value with none.
const char* ResponseName(MQLONG response) {
  const char* name = ExitResponseName(response);
  return name != nullptr ? name : "?";
}

// Prints what the exit appended to the work directory's log since the last call.
class LogPrinter {
 public:
  explicit LogPrinter(const std::string& work) : log_(dryrun::ScratchLog(work)) {}
  void PrintNew(const char* indent) {
    std::vector<std::string> lines;
    follower_.NewLines(log_, indent, &lines);
    for (const std::string& line : lines) std::cout << line << "\n";
  }

 private:
  std::string log_;
  dryrun::LogFollower follower_;
};

// Parses argv into opt; false for a usage error.
bool ParseArguments(int argc, char** argv, Options* opt) {
  for (int i = 1; i < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--no-init") {
      opt->noInit = true;
      --i;
      continue;
    }
    if (i + 1 >= argc) return false;  // a flag without its value
    if (flag == "--module") opt->module = argv[i + 1];
    else if (flag == "--home") opt->home = argv[i + 1];
    else if (flag == "--channels") opt->channels = argv[i + 1];
    else if (flag == "--qmgr") opt->qmgr = argv[i + 1];
    else return false;
  }
  return !opt->module.empty() && !opt->home.empty() && !opt->channels.empty();
}

// Copies the configuration of home into work as a dry run does (its log redirected
// into work); false, after saying why, when it cannot.
bool CopyConfiguration(const std::string& home, const std::string& work) {
  dryrun::ConfigCopy found;  // qmsim makes no use of the log that talvek.ini names
  std::string error;
  if (dryrun::CopyConfiguration(home, work, "", &found, &error)) return true;
  std::cerr << "qmsim: " << error << "\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!ParseArguments(argc, argv, &opt)) return Usage();

  dryrun::Scratch scratch;
  if (!scratch.Create("qmsim")) {
    std::perror("qmsim: mkdtemp");
    return 1;
  }
  const std::string& work = scratch.path();
  if (!CopyConfiguration(opt.home, work)) return 1;
  setenv(kHomeVariable, work.c_str(), 1);

  qmsim::Module module;
  std::string error;
  if (!module.Load(opt.module, &error)) {
    std::cerr << "qmsim: cannot load " << opt.module << ": " << error << "\n";
    return 1;
  }
  std::cout << "Module " << opt.module << " version " << module.Version() << "\n";
  std::cout << "Configuration from " << opt.home << ", queue manager " << opt.qmgr << "\n\n";

  std::ifstream list(opt.channels);
  if (!list) {
    std::cerr << "qmsim: cannot read " << opt.channels << "\n";
    return 1;
  }
  LogPrinter log(work);
  qmsim::ExitInstance exit(module, opt.noInit ? qmsim::CallingPattern::kNoInit
                                               : qmsim::CallingPattern::kWithInit);
  MQLONG rc = MQXCC_OK;
  if (opt.noInit) {
    std::cout << "No MQXR_INIT: each automatic definition is the exit's only call\n";
  } else {
    rc = exit.Init(opt.qmgr);
    std::cout << "MQXR_INIT -> " << ResponseName(rc) << "\n";
  }
  log.PrintNew("    ");
  bool failed = rc != MQXCC_OK;

  int admitted = 0, refused = 0;
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string type;
    qmsim::Channel channel;
    channel.qmgr = opt.qmgr;
    fields >> type >> channel.name >> channel.conname >> channel.remote_user >> channel.partner;
    channel.type = qmsim::ChannelTypeFromName(type);
    if (channel.type == 0) {
      std::cerr << "qmsim: unknown channel type '" << type << "'\n";
      failed = true;
      continue;
    }
    MQCD result;
    rc = exit.Define(channel, &result);
    (rc == MQXCC_OK ? admitted : refused)++;
    std::cout << type << " " << channel.name << " from " << channel.conname << " -> "
              << ResponseName(rc) << (rc == MQXCC_OK ? " (defined)" : " (refused)") << "\n";
    log.PrintNew("    ");
  }

  if (!opt.noInit) {
    rc = exit.Term();
    std::cout << "MQXR_TERM -> " << ResponseName(rc) << "\n";
    log.PrintNew("    ");
    failed = failed || rc != MQXCC_OK;
  }
  failed = failed || list.bad();
  std::cout << "\n" << admitted << " defined, " << refused << " refused\n";
  std::cout.flush();
  return failed || !std::cout ? 1 : 0;
}
