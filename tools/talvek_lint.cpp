// talvek-check --lint (see talvek_lint.hpp). Chad (channel auto-definition) names
// the per-channel directory, Chl one channel's file, as in the exit.
#include "tools/talvek_lint.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/zetini.hpp"
#include "common/zetio.hpp"
#include "common/zetlogini.hpp"
#include "exit/config_check.hpp"
#include "exit/schema.hpp"
#include "exit/paths.hpp"
#include "tools/check_report.hpp"
#include "tools/dryrun.hpp"

namespace check {

using dryrun::SpecialFileKind;

namespace {

struct LintFinding {
  std::string file;
  int line;
  ConfigFindingKind kind;
  std::string text;
};

void CollectFinding(void* ctx, const ConfigFinding& finding) {
  static_cast<std::vector<LintFinding>*>(ctx)->push_back(
      {finding.file, finding.line, finding.kind, finding.text});
}

// Where the exit looks for the per-channel files of the configuration in dir, read
// with the same lookups as the exit's: ChadIniFilePath when UseChadIniFilePath is
// Y (the exit's directory when it leaves no room for the per-channel file names),
// else dir.
std::string ChannelFileDirectory(IniFile* ini, const std::string& dir) {
  LogIniFileParms quiet = {};  // level 0: the library writes nothing
  const IniKeyRow& path = kIniKeys[FindIniKey("ChadIniFilePath")];
  // The loaded copy only: "" names no file to read a second time.
  const bool use = IniGetChar(ini, path.readUnder, kSwitchFallback, "", &quiet) == 'Y';
  char value[kChadPathSize + 1] = {};
  const std::size_t n =
      use ? IniGetString(ini, path.name, dir.c_str(), value, sizeof value, "", &quiet) : 0;
  // The exit's rule with no exit directory of its own: dir, of any length, stands
  // in for it.
  char result[kChadPathSize];
  const bool configured = ::ChannelFileDirectory(use, std::string_view(value, n), "", result);
  return use && configured ? std::string(result) : dir;
}

// The files of dir whose names end in ".ini", but talvek.ini, by name. False (with
// *error) when dir cannot be read.
bool IniFiles(const std::string& dir, std::vector<std::string>* files, std::string* error) {
  std::vector<std::string> names;
  if (!dryrun::IniFileNames(dir, &names, error)) return false;
  for (const std::string& name : names) {
    if (name == kIniFileBaseName) continue;
    // A file that cannot be looked at (a link loop) is checked too, and reported as
    // unreadable: the exit keeps the definitions it would apply to as proposed.
    struct stat st;
    const bool looked = stat((dir + name).c_str(), &st) == 0;
    if (looked ? !S_ISDIR(st.st_mode) : errno != ENOENT && errno != ENOTDIR) {
      files->push_back(name);
    }
  }
  return true;
}

// "receiver" for ".receiver.ini".
std::string TypeWord(const AutoReasonRow& k) { return std::string(FileWord(k)); }

bool EndsWith(const std::string& s, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  return s.size() > n && s.compare(s.size() - n, n, suffix) == 0;
}

// The base name the exit gives the queue manager named s, and whether it may use one
// (the exit's own rule).
std::string Lower(const std::string& s, bool* usable = nullptr) {
  char lower[kQMgrNameSize];
  const BaseNameProblem problem = ChannelFileBaseName(s.c_str(), lower);
  if (usable != nullptr) *usable = problem == BaseNameProblem::kNone;
  return lower;
}

// The per-channel files of dir as the exit finds them: a file is read when its name
// is a base (a queue manager name in lower case, or talvek) and the suffix of a
// reason. *read gets those; every other "<base>.<word>.ini" is a file the exit
// never reads, and a talvek.<type>.ini beside a <qmgr>.<type>.ini serves only the
// other queue managers.
void ClassifyChannelFiles(const std::string& dir, const std::vector<std::string>& names,
                          std::vector<std::string>* read, std::vector<LintFinding>* findings) {
  std::string types;
  for (const AutoReasonRow& k : kAutoReasons) {
    types += std::string(types.empty() ? "" : ", ") + TypeWord(k);
  }
  for (const std::string& name : names) {
    const AutoReasonRow* kind = nullptr;
    for (const AutoReasonRow& k : kAutoReasons) {
      if (EndsWith(name, k.suffix)) kind = &k;
    }
    if (kind != nullptr) {
      const std::string base = name.substr(0, name.size() - std::strlen(kind->suffix));
      bool usable = false;
      if (base == Lower(base, &usable) && usable) {
        read->push_back(name);
        continue;
      }
      findings->push_back({dir + name, 0, CONFIG_FILE_NOT_READ,
                           "the exit looks for the queue manager's name in lower case, so it "
                           "never reads this file; name it " + Lower(base) + kind->suffix});
      continue;
    }
    const std::size_t dot = name.rfind('.', name.size() - 5);
    if (dot == std::string::npos || dot == 0) continue;  // "<name>.ini": no per-channel file
    findings->push_back(
        {dir + name, 0, CONFIG_FILE_NOT_READ,
         "'" + name.substr(dot + 1, name.size() - 5 - dot) +
             "' is no channel type the exit reads, so it never reads this file: it reads "
             "<qmgr>.<type>.ini (the queue manager's name in lower case), else " +
             kChlIniFallbackName + ".<type>.ini, with <type> one of " + types});
  }
  for (const AutoReasonRow& k : kAutoReasons) {
    const std::string fallback = std::string(kChlIniFallbackName) + k.suffix;
    if (std::find(read->begin(), read->end(), fallback) == read->end()) continue;
    for (const std::string& name : *read) {
      if (name == fallback || !EndsWith(name, k.suffix)) continue;
      const std::string qmgr = name.substr(0, name.size() - std::strlen(k.suffix));
      findings->push_back({dir + fallback, 0, CONFIG_FILE_HIDDEN,
                           "the queue manager whose name in lower case is '" + qmgr + "' reads " +
                               name + " instead, for all its " + TypeWord(k) +
                               " channels; every other queue manager reads this file"});
    }
  }
}

// The exit's log file log (as it names it from LogFile on line) whose directory is
// missing or cannot be written: the exit cannot open it and writes its lines to
// standard output instead.
void CheckLogDirectory(const std::string& log, const std::string& iniPath, int line,
                       std::vector<LintFinding>* findings) {
  const std::size_t slash = log.rfind('/');
  if (log.empty() || slash == std::string::npos) return;
  const std::string logDir = log.substr(0, slash + 1);
  if (logDir.find('%') != std::string::npos) return;  // a token not known here
  struct stat st;
  std::string problem;
  if (stat(logDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    problem = "does not exist";
  } else if (access(logDir.c_str(), W_OK | X_OK) != 0) {
    problem = "cannot be written by this user";
  } else {
    return;
  }
  findings->push_back({iniPath, line, CONFIG_LOG_DIRECTORY,
                       "the directory " + logDir + " of the log file " + log + " " + problem +
                           ": the exit cannot open its log there and writes its lines to "
                           "standard output instead"});
}

// The tokens of a log file name: '%', letters, digits or '_', '%'.
std::vector<std::string> LogFileTokensOf(const std::string& value) {
  std::vector<std::string> tokens;
  for (std::size_t at = value.find('%'); at != std::string::npos; at = value.find('%', at)) {
    std::size_t end = at + 1;
    while (end < value.size() &&
           (std::isalnum(static_cast<unsigned char>(value[end])) != 0 || value[end] == '_')) {
      ++end;
    }
    if (end < value.size() && value[end] == '%' && end > at + 1) {
      tokens.push_back(value.substr(at, end + 1 - at));
      at = end + 1;
    } else {
      at = end;  // a '%' that opens no token, or the one that may open the next
    }
  }
  return tokens;
}

// A token of LogFile that the exit leaves as written at initialisation, where it
// reads LogFile once with the queue manager's name and no channel's: asked of the
// exit's own reading of the log settings, token by token, and once more with a
// channel name to tell a token it cannot fill then from one it never fills. log is
// the log file the exit names from LogFile (line).
void CheckLogTokens(IniFile* ini, const std::string& log, const std::string& iniPath,
                    const Options& opt, int line, std::vector<LintFinding>* findings) {
  LogIniFileParms quiet = {};
  char value[sizeof(LogIniFileParms::LogFile)] = {};
  IniGetString(ini, LOG_KEY_LOG_FILE.key, "", value, sizeof value, "", &quiet);
  for (const std::string& token : LogFileTokensOf(value)) {
    const std::string atInit = dryrun::ExpandedLogFile("/" + token, "/", opt.qmgr, "");
    if (atInit.empty() || atInit.find(token) == std::string::npos) continue;
    const bool withChannel = dryrun::ExpandedLogFile("/" + token, "/", opt.qmgr, "CHANNEL")
                                 .find(token) == std::string::npos;
    findings->push_back(
        {iniPath, line, CONFIG_LOG_TOKEN,
         LOG_KEY_LOG_FILE.key + std::string(" holds ") + token +
             (withChannel ? ", which the exit cannot fill: it reads " +
                                std::string(LOG_KEY_LOG_FILE.key) +
                                " once, at initialisation, when no channel is being defined"
                          : ", which is no token the exit fills") +
             "; it stays as written, and every exit instance logs to " +
             (log.empty() ? std::string(value) : log)});
  }
}

void PrintLintJson(int status, const std::vector<LintFinding>& findings,
                   const std::vector<std::string>& files) {
  std::ostringstream out;
  out << "{\"status\":" << status << ",\"files\":";
  PrintJsonList(out, files);
  out << ",\"findings\":[";
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const LintFinding& f = findings[i];
    out << (i ? "," : "") << "{\"file\":" << Quoted(f.file) << ",\"line\":" << f.line
        << ",\"kind\":" << Quoted(CONFIG_FINDING_KINDS[f.kind].name)
        << ",\"note\":" << (ConfigFindingIsNote(f.kind) ? "true" : "false")
        << ",\"message\":" << Quoted(f.text) << "}";
  }
  out << "]}\n";
  std::cout << out.str();
}

}  // namespace

namespace {

// talvek.ini at iniPath, loaded once into *ini (which the caller releases with
// IniTermFile) and read as the exit reads the one of dir: the file, its log file's
// directory and tokens, all from that one reading. False when it cannot be read at
// all.
bool LintIni(const std::string& iniPath, const std::string& dir, const Options& opt, IniFile* ini,
             ConfigCheckSettings* settings, std::vector<LintFinding>* findings) {
  LogIniFileParms quiet = {};
  const std::size_t first = findings->size();
  ini->TrackModTime = 'N';
  IniReading reading;
  IniInitFileReading(&quiet, iniPath.c_str(), ini, &reading);
  CheckLoadedConfigSettings(ini, &reading, iniPath.c_str(), CollectFinding, findings, settings);
  const bool read = std::none_of(findings->begin() + static_cast<std::ptrdiff_t>(first),
                                 findings->end(), [](const LintFinding& f) {
                                   return f.kind == CONFIG_FILE_UNREADABLE && f.line == 0;
                                 });
  if (!read) return false;
  const int line = settings->logFileLine;
  if (line == 0) return true;  // no LogFile: the module's built-in default
  const std::string log = dryrun::ExitLogFile(ini, dir, opt.qmgr);
  CheckLogDirectory(log, iniPath, line, findings);
  CheckLogTokens(ini, log, iniPath, opt, line, findings);
  return true;
}

// The names of the per-channel directory channelDir, or a finding that it cannot be
// read.
std::vector<std::string> ChannelDirectoryNames(const std::string& channelDir,
                                               std::vector<LintFinding>* findings) {
  std::vector<std::string> names;
  std::string error;
  if (!IniFiles(channelDir, &names, &error)) {
    findings->push_back({channelDir, 0, CONFIG_FILE_UNREADABLE,
                         "the per-channel directory cannot be read (" + error +
                             "); no definition takes values from a per-channel file"});
  }
  return names;
}

// Prints the findings, each file's in the order of its lines (the rules that weigh
// several lines together come after the lines), the files in the order checked,
// each line after its kind ("finding" or "note"), and the count of both on
// standard error (after "in", what was checked). Returns the status.
int PrintFindings(const Options& opt, std::vector<LintFinding>* all,
                  const std::vector<std::string>& files, const std::string& checked) {
  std::vector<LintFinding>& findings = *all;
  // Findings arrive grouped by file, so each group is sorted on its own (a comparison
  // across files would not be a strict weak order).
  for (auto first = findings.begin(); first != findings.end();) {
    auto last = std::find_if(first, findings.end(),
                             [&](const LintFinding& f) { return f.file != first->file; });
    std::stable_sort(first, last, [](const LintFinding& a, const LintFinding& b) {
      return a.line < b.line;
    });
    first = last;
  }
  bool unreadable = false;
  std::size_t counted = 0;
  for (const LintFinding& f : findings) {
    unreadable |= f.kind == CONFIG_FILE_UNREADABLE;
    counted += ConfigFindingIsNote(f.kind) ? 0 : 1;
  }
  const int status = unreadable ? kUsage : counted == 0 ? 0 : 1;
  if (opt.json) {
    PrintLintJson(status, findings, files);
    return status;
  }
  for (const LintFinding& f : findings) {
    std::cout << (ConfigFindingIsNote(f.kind) ? "note: " : "finding: ") << f.file;
    if (f.line > 0) std::cout << ":" << f.line;
    std::cout << ": " << CONFIG_FINDING_KINDS[f.kind].name << ": " << f.text << "\n";
  }
  const std::size_t notes = findings.size() - counted;
  std::cerr << "talvek-check: " << counted << (counted == 1 ? " finding" : " findings") << " and "
            << notes << (notes == 1 ? " note" : " notes") << " in " << checked << "\n";
  return status;
}

std::string FileCount(std::size_t n) { return std::to_string(n) + (n == 1 ? " file" : " files"); }

}  // namespace

int RunLint(const Options& opt) {
  std::string dir;
  std::string dirError;
  if (!ConfigDirectory(opt.lintDir.empty() ? opt.config : opt.lintDir, &dir, &dirError)) {
    return Failure(opt.json, dirError);
  }
  const std::string iniPath = dir + kIniFileBaseName;
  const char* channel = opt.channel.empty() ? nullptr : opt.channel.c_str();
  LogIniFileParms quiet = {};
  std::vector<LintFinding> findings;
  std::vector<std::string> files = {iniPath};
  ConfigCheckSettings settings = {};
  IniFile ini = {};
  if (LintIni(iniPath, dir, opt, &ini, &settings, &findings)) {
    const std::string channelDir = ChannelFileDirectory(&ini, dir);
    const std::vector<std::string> names = ChannelDirectoryNames(channelDir, &findings);
    std::vector<std::string> read;
    std::vector<LintFinding> nameFindings;
    ClassifyChannelFiles(channelDir, names, &read, &nameFindings);
    for (const std::string& name : read) {
      const std::string path = channelDir + name;
      files.push_back(path);
      CheckChannelFileSettings(path.c_str(), channel, &settings, CollectFinding, &findings,
                               &quiet);
    }
    findings.insert(findings.end(), nameFindings.begin(), nameFindings.end());
  }
  IniTermFile(&quiet, &ini);
  return PrintFindings(opt, &findings, files, FileCount(files.size()));
}

int RunLintFile(const Options& opt) {
  std::string dir;
  std::string dirError;
  if (!ConfigDirectory(opt.config, &dir, &dirError)) return Failure(opt.json, dirError);
  const std::string& path = opt.lintFile;
  std::string as = opt.lintAs;
  if (as.empty()) as = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  const bool isIni = as == kIniFileBaseName;
  const AutoReasonRow* type = FindAutoReasonBySuffix(as);
  if (as.find('/') != std::string::npos || (!isIni && type == nullptr)) {
    return UsageError(opt.json, (opt.lintAs.empty() ? "the name of " + path + ", '" + as + "',"
                                                    : "--as " + as) +
                                    " names neither " + kIniFileBaseName +
                                    " nor a per-channel file (<qmgr>.<type>.ini or " +
                                    kChlIniFallbackName + ".<type>.ini); say with --as which "
                                    "file of the configuration it stands for");
  }
  const std::string iniPath = dir + kIniFileBaseName;
  LogIniFileParms quiet = {};
  std::vector<LintFinding> findings;
  std::string place;
  // The one reading of the talvek.ini that counts: PATH's in its place, else the
  // directory's own.
  IniFile ini = {};
  ini.TrackModTime = 'N';
  if (isIni) {
    place = iniPath;
    ConfigCheckSettings settings = {};
    if (LintIni(path, dir, opt, &ini, &settings, &findings)) {
      ChannelDirectoryNames(ChannelFileDirectory(&ini, dir), &findings);
    }
    IniTermFile(&quiet, &ini);
  } else {
    // The rest of the configuration as it is: the switches of its talvek.ini and the
    // other files of its per-channel directory.
    std::vector<LintFinding> context;
    ConfigCheckSettings settings = {};
    IniReading reading;
    IniInitFileReading(&quiet, iniPath.c_str(), &ini, &reading);
    CheckLoadedConfigSettings(&ini, &reading, iniPath.c_str(), CollectFinding, &context,
                              &settings);
    for (const LintFinding& f : context) {
      if (f.kind == CONFIG_FILE_UNREADABLE && f.line == 0) findings.push_back(f);
    }
    const std::string channelDir = ChannelFileDirectory(&ini, dir);
    IniTermFile(&quiet, &ini);
    place = channelDir + as;
    std::vector<std::string> names = ChannelDirectoryNames(channelDir, &context);
    if (std::find(names.begin(), names.end(), as) == names.end()) names.push_back(as);
    std::vector<std::string> read;
    std::vector<LintFinding> nameFindings;
    ClassifyChannelFiles(channelDir, names, &read, &nameFindings);
    for (const LintFinding& f : nameFindings) {
      if (f.file == place) findings.push_back({path, 0, f.kind, f.text});
    }
    // The file read under its name in a scratch directory of our own, through a link,
    // so that the checks know its channel type and read it where it lies.
    dryrun::Scratch scratch;
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::absolute(path, ec);
    if (!scratch.Create("talvek-check") || ec ||
        symlink(target.c_str(), (scratch.path() + as).c_str()) != 0) {
      return Failure(opt.json, std::string("cannot create a scratch directory: ") +
                                   std::strerror(errno));
    }
    const std::string link = scratch.path() + as;
    const std::size_t first = findings.size();
    CheckChannelFileSettings(link.c_str(), opt.channel.empty() ? nullptr : opt.channel.c_str(),
                             &settings, CollectFinding, &findings, &quiet);
    for (std::size_t i = first; i < findings.size(); ++i) {
      if (findings[i].file == link) findings[i].file = path;
    }
  }
  return PrintFindings(opt, &findings, {path}, path == place ? path : path + " (as " + place + ")");
}

}  // namespace check
