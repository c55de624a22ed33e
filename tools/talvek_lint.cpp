// talvek-check --lint (see talvek_lint.hpp).
#include "tools/talvek_lint.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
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
#include "tools/talvek_dryrun.hpp"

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
  std::string result = dir;
  const IniKeyRow& path = kIniKeys[FindIniKey("ChadIniFilePath")];
  // The loaded copy only: "" names no file to read a second time.
  if (IniGetChar(ini, path.readUnder, kSwitchFallback, "", &quiet) == 'Y') {
    char value[kChadPathSize + 1] = {};
    std::size_t n = IniGetString(ini, path.name, dir.c_str(), value, sizeof value, "", &quiet);
    if (ChadDirectoryFits(std::string_view(value, n))) result = WithSlash(std::string(value, n));
  }
  return result;
}

// The files of dir whose names end in ".ini", but talvek.ini, by name. False (with
// *error) when dir cannot be read.
bool IniFiles(const std::string& dir, std::vector<std::string>* files, std::string* error) {
  // An empty directory (an empty TALVEK_HOME) names the working directory's files.
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) {
    *error = std::strerror(errno);
    return false;
  }
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".ini") != 0 || name == kIniFileBaseName) {
      continue;
    }
    // A file that cannot be looked at (a link loop) is checked too, and reported as
    // unreadable: the exit keeps the definitions it would apply to as proposed.
    struct stat st;
    const bool looked = stat((dir + name).c_str(), &st) == 0;
    if (looked ? !S_ISDIR(st.st_mode) : errno != ENOENT && errno != ENOTDIR) {
      files->push_back(name);
    }
  }
  closedir(d);
  std::sort(files->begin(), files->end());
  return true;
}

// "receiver" for ".receiver.ini".
std::string TypeWord(const AutoReasonRow& k) {
  const std::string suffix = k.suffix;
  return suffix.substr(1, suffix.size() - 5);
}

bool EndsWith(const std::string& s, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  return s.size() > n && s.compare(s.size() - n, n, suffix) == 0;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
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
      if (base == Lower(base)) {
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

// A log file whose directory is missing or cannot be written: the exit cannot open
// it and writes its lines to standard output instead.
void CheckLogDirectory(IniFile* ini, const std::string& iniPath, const std::string& dir,
                       const Options& opt, int line, std::vector<LintFinding>* findings) {
  if (line == 0) return;  // no LogFile: the module's built-in default
  const std::string log = ExitLogFile(ini, dir, opt.qmgr);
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
  // talvek.ini is read once; the check, the per-channel directory and the log file
  // all come from that reading.
  IniFile ini = {};
  ini.TrackModTime = 'N';
  IniReading reading;
  IniInitFileReading(&quiet, iniPath.c_str(), &ini, &reading);
  CheckLoadedConfigSettings(&ini, &reading, iniPath.c_str(), CollectFinding, &findings,
                            &settings);
  const bool iniRead = std::none_of(findings.begin(), findings.end(), [](const LintFinding& f) {
    return f.kind == CONFIG_FILE_UNREADABLE && f.line == 0;
  });
  if (iniRead) {
    CheckLogDirectory(&ini, iniPath, dir, opt, settings.logFileLine, &findings);
    const std::string channelDir = ChannelFileDirectory(&ini, dir);
    std::vector<std::string> names;
    std::string error;
    if (!IniFiles(channelDir, &names, &error)) {
      findings.push_back({channelDir, 0, CONFIG_FILE_UNREADABLE,
                          "the per-channel directory cannot be read (" + error +
                              "); no definition takes values from a per-channel file"});
    }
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

  // Each file's findings in the order of its lines (the rules that weigh several
  // lines together come after the lines); the files stay in the order checked.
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
  } else {
    for (const LintFinding& f : findings) {
      std::cout << f.file;
      if (f.line > 0) std::cout << ":" << f.line;
      std::cout << ": " << CONFIG_FINDING_KINDS[f.kind].name << ": " << f.text << "\n";
    }
    const std::size_t notes = findings.size() - counted;
    std::cerr << "talvek-check: " << counted << (counted == 1 ? " finding" : " findings");
    if (notes > 0) std::cerr << " and " << notes << (notes == 1 ? " note" : " notes");
    std::cerr << " in " << files.size() << (files.size() == 1 ? " file" : " files") << "\n";
  }
  return status;
}

}  // namespace check
