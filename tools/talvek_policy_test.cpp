// talvek-check --test (see talvek_policy_test.hpp).
#include "tools/talvek_policy_test.hpp"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exit/paths.hpp"
#include "exit/schema.hpp"
#include "tools/check_report.hpp"
#include "tools/dryrun.hpp"
#include "tools/qmsim.hpp"
#include "tools/talvek_dryrun.hpp"

namespace check {

namespace {

// Runs a file of expected answers against the exit and reports each case whose outcome differs.
// ParseFile turns each line into tokens and then into a Case, gathering the malformed lines as it
// goes; RunPolicyTests runs nothing unless all the lines are well formed. The cases then share one
// scratch copy of the configuration and one loaded module, while RunExit initialises and
// terminates the exit anew for each case. The values read back go into an Outcome, which
// Differences compares with the Case; the fields of both are matched by position and must stay in
// the same order.
constexpr char kExpectKey[] = "expect";
constexpr char kRuleKey[] = "rule";
constexpr char kAnswerDefined[] = "defined";
constexpr char kAnswerRefused[] = "refused";

// The value is kept without its quotes and escapes, so key="" and key= both give an empty value.
struct Token {
  std::string key;
  std::string value;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The tokens of a case line into *tokens; "" when it is well formed, else what is
// wrong.
std::string Tokenize(const std::string& line, std::vector<Token>* tokens) {
  std::size_t i = 0;
  // Each turn reads one key=value. The only good end is the end of the line or a '#' where a key
  // would begin; a '#' inside an unquoted value is kept, so channel=A#1 has the value A#1.
  for (;;) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size() || line[i] == '#') return "";
    const std::size_t start = i;
    while (i < line.size() && line[i] != '=' && !IsBlank(line[i])) ++i;
    Token t;
    t.key = line.substr(start, i - start);
    // No blank may stand before the '=': in "channel =X" the key ends at the blank and is refused
    // here.
    if (i >= line.size() || line[i] != '=') return "'" + t.key + "' is no key=value";
    // A line such as "=X" passes the check above with an empty key, so it needs its own complaint.
    if (t.key.empty()) return "a '=' without a key before it";
    ++i;
    // For channel="A\"B" # x the loop drops the backslash, keeps the quote after it and stops past
    // the closing one, which gives A"B; the '#' then ends the line.
    if (i < line.size() && line[i] == '"') {
      bool closed = false;
      for (++i; i < line.size();) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\') {
          // The length is tested first, so a backslash that ends the line is a complaint and not a
          // read past the end.
          if (i >= line.size() || (line[i] != '"' && line[i] != '\\')) {
            return "in the value of " + t.key + ", a '\\' stands before neither '\"' nor '\\'";
          }
          c = line[i++];
        }
        t.value += c;
      }
      if (!closed) return "the value of " + t.key + " has no closing '\"'";
      // Without this, "a"b=c would silently be read as a value and a second token.
      if (i < line.size() && !IsBlank(line[i])) {
        return "the quoted value of " + t.key + " is followed by text without a blank";
      }
    } else {
      while (i < line.size() && !IsBlank(line[i])) {
        if (line[i] == '"') {
          return "the value of " + t.key +
                 " holds a '\"': write the value in double quotes, with \\\" for it";
        }
        t.value += line[i++];
      }
    }
    tokens->push_back(t);
  }
}

// One case of the file.
struct Case {
  int line = 0;
  Options opt;  // the channel, as the dry run's options give it
  bool defined = false;
  // Tells rule="" (no rule may be named) from a case without a rule key, where the exit's rule is
  // not compared.
  bool ruleGiven = false;
  std::string rule;
  std::vector<std::pair<std::string, std::string>> fields;  // in the order written
};

// A rule the decision record can name: a reason's type switch or a rule's key.
bool IsRuleKey(const std::string& key) { return FindRuleByKey(key) >= 0; }

std::string RuleKeys() {
  std::string keys;
  for (const AutoReasonRow& r : kAutoReasons) keys += std::string(keys.empty() ? "" : ", ") + r.switchKey;
  for (const AdmissionRule& r : kAdmissionRules) {
    // Rows without a name have no key to offer. The comma always comes first here because the
    // reasons' switches already stand in the list.
    if (r.name != nullptr) keys += std::string(", ") + r.name;
  }
  return keys;
}

// A field of the definition or of its exit lists, as the dry run names it.
bool IsFieldName(const std::string& name) {
  // An empty definition and empty lists are enough, since only the return values matter. The full
  // size of MQCD is passed, whereas RunPolicyTests passes the definition's own StrucLength, so a
  // name accepted here can still be absent from the definition of a case.
  static const MQCD kAny = {};
  static const qmsim::ExitLists kNoLists;
  std::string text;
  return FieldText(kAny, sizeof kAny, name, &text) || ListEntryText(kNoLists, name, &text);
}

// A complaint of the option parser in the words of a case line: "channel" for
// "--channel".
std::string InCaseWords(std::string complaint) {
  // Only a leading "--" goes; option names further on in the complaint keep theirs.
  if (complaint.compare(0, 2, "--") == 0) complaint.erase(0, 2);
  return complaint;
}

// The case of one line into *c; "" when it is well formed, else what is wrong.
std::string ParseCase(const std::vector<Token>& tokens, const Options& base, Case* c) {
  // The case is rebuilt as a command line, so that ParseArguments applies the same rules to it as
  // to a dry run's options. The first entry stands for the program name.
  std::vector<std::string> args = {"talvek-check"};
  std::vector<std::string> seen;
  bool expect = false;
  bool typed = false;
  for (const Token& t : tokens) {
    for (const std::string& s : seen) {
      // Keys are compared as spelled, so type and reason together pass this check.
      if (s == t.key) return t.key + " is given twice";
    }
    seen.push_back(t.key);
    if (t.key == kExpectKey) {
      if (t.value != kAnswerDefined && t.value != kAnswerRefused) {
        return std::string(kExpectKey) + " must be " + kAnswerDefined + " or " + kAnswerRefused + ", not '" +
               t.value + "'";
      }
      expect = true;
      c->defined = t.value == kAnswerDefined;
    } else if (t.key == kRuleKey) {
      if (!t.value.empty() && !IsRuleKey(t.value)) {
        return "'" + t.value + "' is no rule the exit names: one of " + RuleKeys() +
               ", or \"\" for none";
      }
      c->ruleGiven = true;
      // The order of these branches decides what a key means: one that is both a channel option
      // and a field name is taken as the option.
      c->rule = t.value;
    } else if (IsChannelOption(t.key)) {
      typed |= t.key == "type" || t.key == "reason";
      args.push_back("--" + t.key);
      args.push_back(t.value);
    } else if (IsFieldName(t.key)) {
      c->fields.push_back({t.key, t.value});
    } else {
      return "'" + t.key + "' is no key of a case: the dry run's channel options without "
             "\"--\" (type, channel, conname, partner, remote-user, ...), " + kExpectKey + ", " +
             kRuleKey + " or a field of the definition (MCAUserIdentifier, ...)";
    }
  }
  if (!typed) return "type (or reason) is required";
  if (!expect) return std::string(kExpectKey) + " (" + kAnswerDefined + " or " + kAnswerRefused + ") is required";
  std::vector<char*> argv;
  // These pointers lead into the strings of args, so args must not grow or change from here until
  // ParseArguments has returned.
  for (std::string& a : args) argv.push_back(a.data());
  c->opt = Options();
  // Only the queue manager is taken over from the command line; the case's other options start
  // from their defaults.
  c->opt.qmgr = base.qmgr;
  std::string problem = ParseArguments(static_cast<int>(argv.size()), argv.data(), &c->opt);
  if (problem.empty()) {
    // This report is thrown away: ChannelFromOptions is called for its complaint, so that a badly
    // described channel counts as a malformed line before any case runs.
    Report r;
    problem = ChannelFromOptions(c->opt, &r);
  }
  return InCaseWords(problem);
}

// The outcome of one case as the exit gave it.
struct Outcome {
  bool defined = false;
  std::string rule;
  std::vector<std::string> fields;  // the values of the case's fields, in its order
};

// "refused by BlockIP", "defined", "defined (AuditOnly: BlockIP would refuse it)";
// with ruleKnown and no rule, "defined by no rule".
std::string AnswerText(bool defined, bool ruleKnown, const std::string& rule) {
  std::string text = defined ? kAnswerDefined : kAnswerRefused;
  if (!ruleKnown) return text;
  if (rule.empty()) return text + " by no rule";
  return text + (defined ? " (AuditOnly: " + rule + " would refuse it)" : " by " + rule);
}

std::string ChannelText(const Report& r) {
  const Options& o = *r.opt;
  std::string text = std::string(r.kind->typeWord) + " '" + o.channel + "'";
  if (!o.conname.empty()) text += " from '" + o.conname + "'";
  if (!o.partner.empty()) text += ", partner '" + o.partner + "'";
  if (!o.remoteUser.empty()) text += ", remote user '" + o.remoteUser + "'";
  return text;
}

// What differs between what c expects and what the exit gave, one phrase each.
std::vector<std::string> Differences(const Case& c, const Outcome& got) {
  std::vector<std::string> out;
  // A case without a rule key looks at the answer alone: expect=defined also holds when AuditOnly
  // let the channel through and a rule is recorded. A wrong answer and a wrong rule give one
  // phrase, not two.
  if (c.defined != got.defined || (c.ruleGiven && c.rule != got.rule)) {
    out.push_back("expected " + AnswerText(c.defined, c.ruleGiven, c.rule));
  }
  for (std::size_t i = 0; i < c.fields.size(); ++i) {
    // An exact comparison of text, case and blanks included, with the value as the report shows
    // it. got.fields must hold one entry for each field of the case.
    if (c.fields[i].second == got.fields[i]) continue;
    out.push_back("expected " + c.fields[i].first + "='" + c.fields[i].second + "', not '" +
                  got.fields[i] + "'");
  }
  return out;
}

// Reads the cases of the file; malformed lines into *malformed, with their numbers.
void ParseFile(const std::string& content, const Options& opt, std::vector<Case>* cases,
               std::vector<std::pair<int, std::string>>* malformed) {
  // A UTF-8 byte-order mark, as some editors write one, is no part of the first line.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::istringstream in(content.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0
                            ? content.substr(kByteOrderMark.size())
                            : content);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // In a file with CRLF line ends the '\r' would otherwise join the last value, and
    // expect=defined would be refused.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<Token> tokens;
    std::string problem = Tokenize(line, &tokens);
    // Blank and comment lines are skipped but still counted, so the numbers match those an editor
    // shows.
    if (problem.empty() && tokens.empty()) continue;
    Case c;
    c.line = number;
    if (problem.empty()) problem = ParseCase(tokens, opt, &c);
    if (!problem.empty()) {
      malformed->push_back({number, problem});
      // Reading goes on after a bad line, so one run reports all of them.
      continue;
    }
    cases->push_back(c);
  }
}

// Prints the expected values when values is null, else those given, under the same names.
// ParseCase refuses a repeated key, so no name occurs twice in the object.
void PrintFieldsJson(std::ostream& out, const Case& c, const std::vector<std::string>* values) {
  out << "{";
  for (std::size_t i = 0; i < c.fields.size(); ++i) {
    out << (i ? "," : "") << Quoted(c.fields[i].first) << ":"
        << Quoted(values != nullptr ? (*values)[i] : c.fields[i].second);
  }
  out << "}";
}

}  // namespace

int RunPolicyTests(const Options& opt, const std::string& modulePath) {
  std::string content;
  if (!dryrun::ReadWholeFile(opt.testFile, &content)) {
    return Failure(opt.json, "cannot read " + opt.testFile + ": " + std::strerror(errno));
  }
  std::vector<Case> cases;
  std::vector<std::pair<int, std::string>> malformed;
  ParseFile(content, opt, &cases, &malformed);
  if (!malformed.empty()) {
    std::ostringstream json;
    // "error" repeats the first malformed line as a single message; "malformed" lists them all.
    json << "{\"status\":" << kUsage << ",\"file\":" << Quoted(opt.testFile) << ",\"error\":"
         << Quoted(opt.testFile + ":" + std::to_string(malformed[0].first) + ": " +
                   malformed[0].second)
         << ",\"malformed\":[";
    for (std::size_t i = 0; i < malformed.size(); ++i) {
      std::cerr << "talvek-check: " << opt.testFile << ":" << malformed[i].first << ": "
                << malformed[i].second << "\n";
      json << (i ? "," : "") << "{\"line\":" << malformed[i].first
           << ",\"message\":" << Quoted(malformed[i].second) << "}";
    }
    json << "]}\n";
    std::cerr << "talvek-check: no case is run while a case line is malformed\n";
    if (opt.json) std::cout << json.str();
    return kUsage;
  }
  if (cases.empty()) return Failure(opt.json, opt.testFile + " holds no test case");

  // Owns the scratch directory that the exit reads in the loop below, so it has to live until the
  // last case is done.
  DryRunConfig prepared;
  const std::string prepareError = PrepareDryRun(opt, &prepared);
  if (!prepareError.empty()) return Failure(opt.json, prepareError);
  // Set before the module is loaded and before RunExit, which expects the exit's home to be the
  // scratch directory already. The 1 replaces a value inherited from the environment.
  setenv(kHomeVariable, prepared.scratch.path().c_str(), 1);
  qmsim::Module module;
  std::string error;
  if (!module.Load(modulePath, &error)) {
    return Failure(opt.json, "cannot load " + modulePath + ": " + error);
  }

  // Held back until the loop ends, because the status and the count of differing cases are printed
  // ahead of the cases.
  std::ostringstream json;  // the cases
  std::size_t differ = 0;
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const Case& c = cases[n];
    Report r;
    r.module = modulePath;
    // Points into cases, which must not be resized while the report is in use.
    r.opt = &c.opt;
    r.config = prepared.config;
    // Fills in the kind, reason and versions that RunExit and ChannelText need. The result can be
    // dropped, as ParseCase kept only cases whose options drew no complaint here.
    ChannelFromOptions(c.opt, &r);
    MQCD after = {};
    qmsim::ExitLists lists;
    RunExit(module, prepared.scratch.path(), "", &r, &after, &lists);
    Outcome got;
    got.defined = r.defined();
    got.rule = r.rule;
    for (const auto& [field, value] : c.fields) {
      std::string text;
      // The definition is asked first, then the exit lists, which are not part of the structure
      // itself.
      if (!FieldText(after, static_cast<std::size_t>(after.StrucLength), field, &text) &&
          !ListEntryText(lists, field, &text)) {
        // A field found in neither still gets an entry, which keeps the positions aligned and
        // shows up as a difference.
        text = "(not in a definition of version " + std::to_string(r.cdVersion) + ")";
      }
      got.fields.push_back(text);
    }
    const std::vector<std::string> differences = Differences(c, got);
    if (!differences.empty()) {
      ++differ;
      if (!opt.json) {
        // Passing "rule known" only when there is one prints a plain "defined" or "refused"
        // instead of "by no rule".
        std::cout << opt.testFile << ":" << c.line << ": " << ChannelText(r) << ": got "
                  << AnswerText(got.defined, !got.rule.empty(), got.rule);
        for (const std::string& d : differences) std::cout << "; " << d;
        std::cout << "\n";
      }
    }
    json << (n ? "," : "") << "{\"line\":" << c.line << ",\"channel\":{";
    PrintChannelMembers(json, r);
    json << "},\"expected\":{\"answer\":" << Quoted(c.defined ? kAnswerDefined : kAnswerRefused);
    if (c.ruleGiven) json << ",\"rule\":" << Quoted(c.rule);
    json << ",\"fields\":";
    PrintFieldsJson(json, c, nullptr);
    json << "},\"got\":{\"answer\":" << Quoted(got.defined ? kAnswerDefined : kAnswerRefused)
         << ",\"rule\":" << Quoted(got.rule) << ",\"fields\":";
    PrintFieldsJson(json, c, &got.fields);
    json << "},\"as_expected\":" << (differences.empty() ? "true" : "false")
         << ",\"differences\":";
    PrintJsonList(json, differences);
    json << "}";
  }
  const int status = differ == 0 ? 0 : 1;
  if (opt.json) {
    std::cout << "{\"status\":" << status << ",\"file\":" << Quoted(opt.testFile)
              << ",\"config\":" << Quoted(prepared.config) << ",\"module\":" << Quoted(modulePath)
              << ",\"differ\":" << differ << ",\"cases\":[" << json.str() << "]}\n";
  } else {
    // The summary goes to standard error, so standard output holds nothing but the differing
    // cases.
    std::cerr << "talvek-check: " << cases.size() << (cases.size() == 1 ? " case" : " cases")
              << " of " << opt.testFile << ", "
              << (differ == 0 ? std::string(cases.size() == 1 ? "as expected" : "each as expected")
                              : std::to_string(differ) + " not as expected")
              << "\n";
  }
  return status;
}

}  // namespace check
