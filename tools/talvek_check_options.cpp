// talvek-check's command line (see talvek_check_options.hpp).
#include "tools/talvek_check_options.hpp"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>

#include "exit/paths.hpp"
#include "tools/check_report.hpp"

#ifndef TALVEK_EXIT_DIR
#error "TALVEK_EXIT_DIR (the built-in exit directory, ending in '/') must be defined"
#endif

namespace check {

namespace {

// An option that takes a value, the field it fills and the longest value the
// matching MQ field holds (0: no limit).
struct ValueOption {
  const char* name;
  std::string Options::*field;
  std::size_t maxLength;
};

// ParseArguments stores and length-checks values through this table, and IsChannelOption takes its
// names from it. A new row is therefore accepted on the command line and also becomes a test case
// key, unless kNotChannelOptions lists it too. The sizeof limits follow the MQ structures' own
// field sizes.
const ValueOption kValueOptions[] = {
    {"--module", &Options::module, 0},
    {"--config", &Options::config, 0},
    {"--type", &Options::type, 0},
    {"--reason", &Options::reason, 0},
    {"--channel", &Options::channel, sizeof(MQCD::ChannelName)},
    {"--conname", &Options::conname, sizeof(MQCD::ConnectionName)},
    {"--partner", &Options::partner, sizeof(MQCXP::PartnerName)},
    {"--qmgr", &Options::qmgr, sizeof(MQCD::QMgrName)},
    {"--remote-user", &Options::remoteUser, sizeof(MQCD::RemoteUserIdentifier)},
    {"--mca-user", &Options::mcaUser, sizeof(MQCD::MCAUserIdentifier)},
    {"--cd-version", &Options::cdVersion, 0},
    {"--cxp-version", &Options::cxpVersion, 0},
    {"--lint-file", &Options::lintFile, 0},
    {"--as", &Options::lintAs, 0},
    {"--test", &Options::testFile, 0},
};

// The value options above that describe no channel.
constexpr const char* kNotChannelOptions[] = {"--module", "--config", "--lint-file", "--as",
                                              "--test"};

// The options of an exit pair's exit and its data: "--<word>-exit", "--<word>-data".
std::string ExitOption(const ExitPairRow& pair, bool data) {
  // The parser, the help and IsChannelOption all spell the exit options through this function, so
  // an optionWord of "abc" gives "--abc-exit" and "--abc-data" in all three.
  return std::string("--") + pair.optionWord + (data ? "-data" : "-exit");
}

}  // namespace

// Takes the name without dashes: "channel" becomes "--channel" and is found in the table, while
// "module" is turned away by the first loop. Flags such as "json" are in none of the tables and
// end at false.
bool IsChannelOption(const std::string& name) {
  const std::string option = "--" + name;
  for (const char* other : kNotChannelOptions) {
    // The excluded names are rows of kValueOptions as well, so this test has to come before the
    // search there.
    if (option == other) return false;
  }
  for (const ValueOption& o : kValueOptions) {
    if (option == o.name) return true;
  }
  for (const ExitPairRow& pair : kExitPairs) {
    if (option == ExitOption(pair, false) || option == ExitOption(pair, true)) return true;
  }
  return false;
}

const ChannelKind* KindByType(const std::string& name) { return FindAutoReasonByTypeWord(name); }

const ChannelKind* KindByChannelType(MQLONG type) { return FindAutoReasonByChannelType(type); }

// UsageText and ChannelFromOptions use the result without a null test, so kAutoReasons has to keep
// a row for MQCHT_RECEIVER.
const ChannelKind* DefaultKind() { return KindByChannelType(MQCHT_RECEIVER); }

// An unknown reason gives "" and not null, so the result can be printed or joined to a string
// directly.
const char* ReasonName(MQLONG reason) {
  const ChannelKind* k = FindAutoReason(reason);
  return k != nullptr ? k->reasonName : "";
}

// Accepts the reason's name, in its exact case, or its number as std::to_string writes it, so a
// leading zero or a '+' does not match. The result points into kAutoReasons itself and must not be
// freed; null means that no row matched.
const ChannelKind* KindByReason(const std::string& name) {
  for (const ChannelKind& k : kAutoReasons) {
    if (name == k.reasonName || name == std::to_string(k.reason)) return &k;
  }
  return nullptr;
}

// The help text but the option lines that name channel types (--type, --reason,
// --conname, --partner, --remote-user) and the exit options, which UsageText fills
// in from the rows.
constexpr char kUsageTemplate[] =
    "usage: talvek-check [OPTIONS] --channel NAME [--type TYPE | --reason REASON]\n"
    "       talvek-check --lint [DIR] [--channel NAME] [--json]\n"
    "       talvek-check --chlauth [DIR] [--qmgr NAME] [--replace]\n"
    "                    [--runcheck [ADDRESS...]] [--json]\n"
    "       talvek-check --report LOG... [--json]\n"
    "       talvek-check --lint-file PATH [--as NAME] [--config DIR] [--json]\n"
    "       talvek-check --test FILE [--config DIR] [--json]\n"
    "       talvek-check --version [--module PATH]\n"
    "       talvek-check --help\n"
    "\n"
    "Dry run of the talvek channel auto-definition exit: loads the module as a queue\n"
    "manager does, offers it one channel as the queue manager would (a receiver or\n"
    "server-connection channel started without a definition, or a cluster channel),\n"
    "and prints the answer, the rule that decided with the feedback code it gives the\n"
    "queue manager, every field of the channel definition that the exit changed and\n"
    "the log lines it wrote. The exit works on a scratch copy of the configuration\n"
    "and logs there; nothing else is written.\n"
    "\n"
    "  --module PATH        the exit module (default: talvek beside this program)\n"
    "  --config DIR         the configuration directory (default: $" TALVEK_HOME_VARIABLE ", else\n"
    "                       " TALVEK_EXIT_DIR ")\n"
    "{types}{reasons}"
    "  --channel NAME       the channel name (required)\n"
    "{conname}{partner}"
    "  --qmgr NAME          this queue manager's name (default QM1)\n"
    "{remote-user}"
    "  --mca-user ID        the MCA user identifier the definition proposes\n"
    "{exits}"
    "                       the exits the definition proposes\n"
    "  --cd-version N       MQCD version, 1 to 12 (default 12)\n"
    "  --cxp-version N      MQCXP version, 1 to 9 (default 9)\n"
    "  --no-init            call the exit as a queue manager that sends only the\n"
    "                       automatic-definition reason: no MQXR_INIT before the\n"
    "                       channel and no MQXR_TERM after it\n"
    "  --json               print one JSON object\n"
    "  --lint [DIR]         check the configuration directory DIR (default as --config)\n"
    "                       as the exit reads it: talvek.ini and every per-channel file;\n"
    "                       with --channel, also sections differing from it in case;\n"
    "                       notes (cluster types left at N, keys that do not apply to\n"
    "                       a file's type) leave the status at 0\n"
    "  --chlauth [DIR]      print the MQSC commands of the channel authentication\n"
    "                       records that apply, at every start of a receiver or\n"
    "                       server-connection channel, the address and name rules the\n"
    "                       exit applies when it defines one (DIR as for --lint); an\n"
    "                       entry they cannot express is named in a comment, status 1\n"
    "  --replace            with --chlauth: ACTION(REPLACE) on every record\n"
    "  --runcheck [ADDRESS...]  with --chlauth: also DISPLAY CHLAUTH ... MATCH(RUNCHECK)\n"
    "                       for a sample channel of each profile and a sample address\n"
    "                       of each record and each ADDRESS (an IP address, or a file\n"
    "                       of them, one a line), each with the exit's own answer\n"
    "  --report LOG...      summarise the decisions in the exit's JSON log records\n"
    "                       (LogFormat = JSON): per type and per rule, the refused and\n"
    "                       would-refuse channels, the channels admitted under\n"
    "                       AuditOnly = Y that the policy refuses, and the changes\n"
    "                       written; each LOG is read after its numbered backups,\n"
    "                       oldest first, and may be still being written\n"
    "  --lint-file PATH     check the one file PATH as the exit would read it in place\n"
    "                       of NAME of the configuration directory (--config), with the\n"
    "                       rest of the directory as it is: for a file about to replace\n"
    "                       it; findings of PATH only\n"
    "  --as NAME            talvek.ini or a per-channel file name (<qmgr>.<type>.ini,\n"
    "                       talvek.<type>.ini); default: the name of PATH\n"
    "  --test FILE          run the policy test cases of FILE, one per line, each as a\n"
    "                       dry run against one scratch copy of the configuration:\n"
    "                         type=SVRCONN channel=APP.X conname=10.1.2.3 expect=defined\n"
    "                         type=RCVR channel=QM2.TO.QM1 conname=10.3.1.7 partner=QM2\n"
    "                           expect=refused rule=RefusePartnerMismatch\n"
    "                       keys: the channel options above without \"--\", expect=\n"
    "                       defined|refused, rule=KEY (\"\" for none) and FIELD=VALUE for\n"
    "                       a definition field as the dry run names it; a value with\n"
    "                       blanks in double quotes (\\\" and \\\\ inside), '#' starts a\n"
    "                       comment; prints each case that differs\n"
    "  --version            print the module's version\n"
    "  --help               print this text\n"
    "\n"
    "Exit status: 0 defined, 1 refused, 2 usage error or unreadable input;\n"
    "with --chlauth: 0 the whole policy as records, 1 some of it not, 2 usage error or\n"
    "unreadable input;\n"
    "with --report: 0 reported, 2 usage error or no log readable;\n"
    "with --lint and --lint-file: 0 clean or notes only, 1 findings, 2 usage error or\n"
    "unreadable input; with --test: 0 every case as expected, 1 a case differs, 2 a\n"
    "malformed case line, usage error or unreadable input.\n";

namespace {

// The width of the help's lines.
constexpr std::size_t kHelpWidth = 83;

// An option's help: its name in the first column, then text wrapped under the help
// column at the width of the rest of the help.
std::string HelpLines(const char* option, const std::string& text) {
  // Builds the text word by word. The column width counts the two leading blanks, so an option
  // with its value name must stay below 21 characters to keep a blank before the text.
  constexpr std::size_t kColumn = 23, kWidth = kHelpWidth;
  std::string out = std::string("  ") + option;
  // Pads the first line to the help column; resize would also cut a longer option down to it.
  out.resize(kColumn, ' ');
  // lineStart is the offset in out where the current line begins, and at is the offset in text of
  // the next word.
  std::size_t lineStart = 0, at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    const std::size_t used = out.size() - lineStart;
    // used includes the 23 columns of indent. With used at 80, a word of 2 characters gives 83 and
    // stays, while one of 3 gives 84 and moves to a new line. The first word gets neither a break
    // nor a blank, and a word wider than the line is not split.
    if (at > 0 && used + 1 + word.size() > kWidth) {
      out += "\n";
      lineStart = out.size();
      out.append(kColumn, ' ');
    } else if (at > 0) {
      out += ' ';
    }
    out += word;
    at = end + 1;
  }
  return out + "\n";
}

// The options of the exit pairs, "--<word>-exit NAME, --<word>-data DATA, ...",
// wrapped at the help's width.
std::string ExitOptionLines() {
  // line holds the line being built and out the finished ones. A line longer than the indent
  // already has an item, which decides whether a blank or a break is needed before the next one.
  const std::string indent = "  ";
  std::string out, line = indent;
  for (std::size_t k = 0; k < kExitPairCount; ++k) {
    for (bool data : {false, true}) {
      std::string item = ExitOption(kExitPairs[k], data) + (data ? " DATA" : " NAME");
      // Every item but the last gets a comma: the data option of the final pair is the one case
      // where both tests fail. The comma is added before the width test so that it counts towards
      // the line.
      if (!data || k + 1 < kExitPairCount) item += ',';
      // A line of 60 characters takes an item of 22, since 60 + 1 + 22 is 83; an item of 23 starts
      // the next line.
      if (line.size() > indent.size() && line.size() + 1 + item.size() > kHelpWidth) {
        out += line + "\n";
        line = indent;
      } else if (line.size() > indent.size()) {
        line += ' ';
      }
      line += item;
    }
  }
  // The line still being built has not reached out yet, so it is added here.
  return out + line + "\n";
}

// text with each "{name}" replaced by value.
void Fill(std::string* text, const std::string& name, const std::string& value) {
  // The search starts again from the front of the text after each replacement, so value must not
  // contain the mark itself: the loop would then never end.
  const std::string mark = "{" + name + "}";
  for (std::size_t at; (at = text->find(mark)) != std::string::npos;) text->replace(at, mark.size(), value);
}

// The type words (or the channels) of the rows that pick keeps, as a sentence lists them.
template <typename Pick>
std::string Types(Pick pick, const char* AutoReasonRow::*word, const char* last) {
  // The std::string result is made while the temporary list from JoinTypes still exists, so
  // nothing refers to it afterwards.
  return JoinTypes(pick, word, last).text;
}

}  // namespace

// Collects the words from the rows first, then replaces the marks of kUsageTemplate one by one. A
// mark added to the template needs its own Fill call here, or it is printed as it stands. The
// order of the calls does not matter.
std::string UsageText() {
  std::string types, reasons, values;
  for (const ChannelKind& k : kAutoReasons) {
    // One separator serves all three lists, so it has to be chosen before types grows: empty for
    // the first row, ", " for the later ones.
    const std::string sep = types.empty() ? "" : ", ";
    types += sep + k.typeWord + (k.typeAlias != nullptr ? std::string(" (or ") + k.typeAlias + ")" : "");
    reasons += sep + k.reasonName;
    values += sep + std::to_string(k.reason);
  }
  std::string text = kUsageTemplate;
  Fill(&text, "types", HelpLines("--type TYPE", types + "; default " + DefaultKind()->typeWord));
  Fill(&text, "reasons",
       HelpLines("--reason REASON", reasons + " (or " + values + "); default: the type's"));
  // The two predicates are complements, so the --conname text places each row in exactly one of
  // its two groups: the partner's address alone, or the CONNAME as written.
  const auto inbound = [](const AutoReasonRow& t) { return t.inbound; };
  const auto asDefined = [](const AutoReasonRow& t) { return !t.inbound; };
  const auto remoteUser = [](const AutoReasonRow& t) { return t.remoteUser; };
  const std::string withUser = Types(remoteUser, &AutoReasonRow::typeWord, " and ");
  // These lines end with a newline, and the template's next line, already indented to the help
  // column, describes them.
  Fill(&text, "exits", ExitOptionLines());
  Fill(&text, "conname",
       HelpLines("--conname TEXT",
                 "the connection name the queue manager gives the exit: for " +
                     Types(inbound, &AutoReasonRow::typeWord, " and ") +
                     " the partner's address alone ('10.1.2.3', '2001:db8::5'); for " +
                     Types(asDefined, &AutoReasonRow::typeWord, " and ") +
                     " the remote cluster-receiver's CONNAME as written there ('10.1.2.3(1414)', "
                     "'host.example.com', 'a(1414),b(1414)')"));
  Fill(&text, "partner",
       HelpLines("--partner NAME", "the partner's queue manager name; for " + withUser +
                                       " the client's logged-on user identifier (the channel's "
                                       "partner name)"));
  Fill(&text, "remote-user",
       HelpLines("--remote-user ID", "the remote user identifier (" + withUser +
                                         " only: other types have none, and the report says so "
                                         "when it is given for them)"));
  return text;
}

// Returns kUsage so that a caller can report and leave in one statement. The hint goes to standard
// error alone and must bring its own newline; the JSON object carries just the message, quoted.
int Failure(bool json, const std::string& message, const char* hint) {
  std::cerr << "talvek-check: " << message << "\n" << hint;
  if (json) std::cout << "{\"status\":" << kUsage << ",\"error\":" << Quoted(message) << "}\n";
  return kUsage;
}

int UsageError(bool json, const std::string& message) {
  return Failure(json, message, "Try 'talvek-check --help'.\n");
}

// Fills opt as it goes, so on a complaint the arguments before the bad one are already stored:
// opt->json is set then only if --json came earlier. A repeated value option keeps its last value,
// while --report and --runcheck add to their lists.
std::string ParseArguments(int argc, char** argv, Options* opt) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool hasValue = false;
    // Splits "--name=value" at the first '=', so "--channel=A=B" gives the value "A=B". A bare
    // "--" and single-dash arguments are left whole.
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      std::size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg.resize(eq);
        hasValue = true;
      }
    }
    if (arg == "--json" || arg == "--help" || arg == "-h" || arg == "--version" ||
        arg == "--replace" || arg == "--no-init") {
      // hasValue is kept apart from the value's text so that "--json=", with nothing after the
      // sign, is refused too.
      if (hasValue) return arg + " takes no value";
      if (arg == "--json") opt->json = true;
      else if (arg == "--replace") opt->replace = true;
      else if (arg == "--no-init") opt->noInit = true;
      else if (arg == "--version") opt->version = true;
      else opt->help = true;
      continue;
    }
    if (arg == "--report") {
      // The log files: every following argument that is not an option.
      if (hasValue) return arg + " takes the log files as arguments";
      opt->report = true;
      // Only a leading "--" ends the list, so a log name with a single dash is taken as a file.
      // The directory and address options below stop at one dash already.
      while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) {
        opt->reportFiles.push_back(argv[++i]);
      }
      continue;
    }
    if (arg == "--lint") {
      // An optional directory: the next argument when it is not an option.
      opt->lint = true;
      // The "=" form settles the directory and leaves the next argument alone; it is also the way
      // to give a directory whose name starts with '-'. An empty lintDir means that none was
      // named.
      if (hasValue) {
        opt->lintDir = value;
      } else if (i + 1 < argc && argv[i + 1][0] != '-') {
        opt->lintDir = argv[++i];
      }
      continue;
    }
    if (arg == "--chlauth") {
      opt->chlauth = true;
      if (hasValue) {
        opt->chlauthDir = value;
      } else if (i + 1 < argc && argv[i + 1][0] != '-') {
        opt->chlauthDir = argv[++i];
      }
      continue;
    }
    if (arg == "--runcheck") {
      // The addresses (or files of them): the next arguments that are not options.
      opt->runcheck = true;
      if (hasValue) opt->runcheckAddresses.push_back(value);
      while (i + 1 < argc && argv[i + 1][0] != '-') opt->runcheckAddresses.push_back(argv[++i]);
      continue;
    }
    // Points at the field of opt to fill. It stays null when neither table knows the argument,
    // which is also how a stray word without dashes is caught.
    std::string* target = nullptr;
    std::size_t maxLength = 0;
    for (const ValueOption& o : kValueOptions) {
      if (arg == o.name) {
        target = &(opt->*o.field);
        maxLength = o.maxLength;
      }
    }
    for (std::size_t k = 0; k < kExitPairCount; ++k) {
      const ExitPairRow& pair = kExitPairs[k];
      if (arg == ExitOption(pair, false)) {
        // The index is the row of kExitPairs, and ProposedChannel reads exits and exitData back by
        // the same index.
        target = &opt->exits[k];
        maxLength = pair.exit.field.size;
      } else if (arg == ExitOption(pair, true)) {
        target = &opt->exitData[k];
        maxLength = pair.data.field.size;
      }
    }
    if (target == nullptr) return "unknown argument '" + arg + "'";
    // The next argument is consumed whatever it looks like, so "--channel --json" names a channel
    // "--json" and does not switch JSON on.
    if (!hasValue) {
      if (i + 1 >= argc) return arg + " needs a value";
      value = argv[++i];
    }
    // An empty version would otherwise read as "not given" and pick the default.
    if (value.empty() && (target == &opt->cdVersion || target == &opt->cxpVersion)) {
      return arg + " needs a value";
    }
    // A value that fills the field exactly is accepted, because MQ character fields need no
    // terminating null: a channel name of 20 characters passes and one of 21 is refused.
    if (maxLength != 0 && value.size() > maxLength) {
      return arg + " is longer than " + std::to_string(maxLength) + " characters";
    }
    *target = value;
  }
  // Combinations are checked after the loop, so the order of the options on the command line makes
  // no difference.
  if (opt->chlauth && opt->lint) return "--chlauth and --lint cannot be given together";
  if ((opt->replace || opt->runcheck) && !opt->chlauth) {
    return std::string(opt->replace ? "--replace" : "--runcheck") + " goes with --chlauth";
  }
  if (opt->report && opt->reportFiles.empty()) return "--report needs a log file";
  return "";
}

// Leaves *out untouched on failure, so the caller's preset default survives. "12" runs as 0, 1,
// 12; "012" gives 12 as well, while a sign, a blank or "0" is refused.
bool ParseVersion(const std::string& text, MQLONG highest, MQLONG* out) {
  // Three digits reach 999 at most, so the sum below cannot overflow.
  if (text.empty() || text.size() > 3) return false;
  MQLONG v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < 1 || v > highest) return false;
  *out = v;
  return true;
}

std::string ProgramDirectory() {
  char path[PATH_MAX + 1];
  // readlink writes no terminating null and may fill all of PATH_MAX, hence the extra byte in path
  // for the null stored at path[n]. An error or an empty result falls back to the working
  // directory.
  ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
  if (n <= 0) return "./";
  path[n] = '\0';
  std::string p(path);
  std::size_t slash = p.rfind('/');
  // The slash is kept, so "/opt/t/bin/check" gives "/opt/t/bin/" and a file name can be appended
  // directly.
  return slash == std::string::npos ? std::string("./") : p.substr(0, slash + 1);
}

std::string WithSlash(std::string dir) {
  // An empty name stays empty, since adding a slash would turn the working directory into the root
  // directory.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// Three sources in order: the directory given, TALVEK_HOME, the built-in one. The environment is
// not looked at when a directory is given, so an overlong TALVEK_HOME does no harm then.
bool ConfigDirectory(const std::string& given, std::string* dir, std::string* error) {
  if (!given.empty()) {
    *dir = WithSlash(given);
    return true;
  }
  char home[kExitPathSize] = {};
  // The unset and set cases return from inside the switch; only the too-long case goes on to the
  // message below.
  switch (ExitDirectoryFromHome(std::getenv(kHomeVariable), home)) {
    case HomeDirectory::kUnset: *dir = TALVEK_EXIT_DIR; return true;
    case HomeDirectory::kSet: *dir = home; return true;
    case HomeDirectory::kTooLong: break;
  }
  char text[160];
  // The macro begins the format string and is joined to the text at compile time. The cast passes
  // the length as an int, because a variadic call does not convert it; one is taken off for the
  // terminating null.
  std::snprintf(text, sizeof text,
                TALVEK_HOME_TOO_LONG ": the exit reads no configuration and refuses every "
                                     "automatic definition",
                static_cast<int>(kExitPathSize - 1));
  *error = text;
  return false;
}

}  // namespace check
