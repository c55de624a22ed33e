// talvek-check's command line: the options, the channel types and reasons it
// names, and the configuration directory it reads.
#pragma once

#include <string>
#include <vector>

#include "exit/schema.hpp"
#include "mq/mqi.hpp"

namespace check {

constexpr int kDefined = 0;
constexpr int kRefused = 1;
constexpr int kUsage = 2;

// The channel types the queue manager calls the exit for, with the reason it calls
// the exit with for each: receiver and server-connection channels that a partner
// starts without a definition, and cluster channels (a cluster-sender started by this
// queue manager) so that the exit can change this instance's definition. One row of
// kAutoReasons each.
using ChannelKind = AutoReasonRow;

const ChannelKind* KindByType(const std::string& name);
const ChannelKind* KindByChannelType(MQLONG type);
// The type of a dry run without --type or --reason: a receiver.
const ChannelKind* DefaultKind();
const char* ReasonName(MQLONG reason);
const ChannelKind* KindByReason(const std::string& name);

struct Options {
  std::string module;
  std::string config;
  std::string type;
  std::string reason;
  std::string channel;
  std::string conname;
  std::string partner;
  std::string qmgr = "QM1";
  std::string remoteUser;
  std::string mcaUser;
  std::string exits[kExitPairCount];     // the proposed exits, by row of kExitPairs
  std::string exitData[kExitPairCount];  // their user data
  std::string cdVersion;
  std::string cxpVersion;
  bool json = false;
  bool noInit = false;  // no MQXR_INIT or MQXR_TERM around the automatic definition
  bool help = false;
  bool version = false;
  bool lint = false;
  std::string lintDir;
  bool chlauth = false;
  std::string chlauthDir;
  bool replace = false;
  bool runcheck = false;
  std::vector<std::string> runcheckAddresses;
  bool report = false;
  std::vector<std::string> reportFiles;
  std::string lintFile;  // --lint-file: the one file to lint
  std::string lintAs;    // --as: the file of the configuration it stands for
  std::string testFile;  // --test: the policy test file
};

// The help text; the channel types and reasons come from the schema's rows.
std::string UsageText();

// An outcome with status 2: the message on standard error, and with --json also
// as the one JSON object on standard output.
int Failure(bool json, const std::string& message, const char* hint = "");
int UsageError(bool json, const std::string& message);

// The dry run's options that describe a channel (all value options but --module
// and --config), by name without "--": the keys of a policy test case.
bool IsChannelOption(const std::string& name);

// Parses argv into opt; "" when it is well formed, else the complaint.
std::string ParseArguments(int argc, char** argv, Options* opt);
// A version number from the command line, strictly decimal within 1..highest.
bool ParseVersion(const std::string& text, MQLONG highest, MQLONG* out);
// The directory of this program, with its final '/'.
std::string ProgramDirectory();
std::string WithSlash(std::string dir);
// The configuration directory into *dir: given, else the directory $TALVEK_HOME
// names as the exit reads it (trailing blanks dropped; empty or blank: the working
// directory's files, named without a directory), else the exit directory; ends in
// '/' unless empty. False, with *error, when TALVEK_HOME is too long for the exit,
// which then reads no configuration.
bool ConfigDirectory(const std::string& given, std::string* dir, std::string* error);

}  // namespace check
