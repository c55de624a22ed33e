// talvek-check --report (see log_report.hpp).
#include "tools/log_report.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "common/zetcmn/text.hpp"
#include "common/zetlogini.hpp"
#include "exit/schema.hpp"
#include "tools/check_report.hpp"
#include "tools/json_value.hpp"

namespace check {

namespace {

// A channel as the decision records name it.
struct ChannelKey {
  // KeyOf fills these members by position, so a change of their order must be made there too. All
  // six take part in the comparisons: the same channel seen with two remote users makes two
  // entries.
  std::string type, qmgr, channel, conname, partner, remoteUser;
  auto Tie() const { return std::tie(type, qmgr, channel, conname, partner, remoteUser); }
  bool operator<(const ChannelKey& o) const { return Tie() < o.Tie(); }
  bool operator==(const ChannelKey& o) const { return Tie() == o.Tie(); }
};

// A channel and the rule that refused it (or would have).
struct Listed {
  long long count = 0;
  long long ruleCode = 0;
  std::string first, last;  // times of the first and last record
};

// Take adds a record to at most one of these four counts, chosen by its event.
struct TypeCounts {
  long long allowed = 0, refused = 0, wouldRefuse = 0, changed = 0;
};
// Take makes an entry from refused and would-refuse records only, so a rule named in no such
// record is missing from the report. ruleCode is the one of the latest such record.
struct RuleCounts {
  long long refused = 0, wouldRefuse = 0;
  long long ruleCode = 0;
};

// count covers all change records of the channel, while the fields and values are replaced by each
// new record.
struct ChangeEntry {
  long long count = 0;
  std::string last;
  std::vector<std::pair<std::string, std::string>> changes;  // of the last record
};

// An entry Take still holds for review. Both printers test only whether since is empty, not what
// it says.
struct Review {
  Listed listed;
  std::string since;  // "refused": refused since AuditOnly went off
};

// Filled by ReadFile and Take over all files, then only read by the printers. The maps are sorted
// by key, so the order of the printed rows does not depend on the order of the records.
struct Tally {
  std::vector<std::string> files;
  long long records = 0, decisions = 0, textLines = 0, unreadable = 0, partial = 0;
  std::map<std::string, TypeCounts> perType;
  std::map<std::string, RuleCounts> perRule;
  // The string in each key is the rule name, so one channel stopped by two rules has two entries.
  // Nothing is removed from these two maps, whereas entries of review can go away again.
  std::map<std::pair<ChannelKey, std::string>, Listed> refused, wouldRefuse;
  std::map<std::pair<ChannelKey, std::string>, Review> review;
  std::map<std::tuple<std::string, std::string, std::string>, ChangeEntry> changes;
};

// stat follows symbolic links, so a link to a regular file counts as one. A path that does not
// exist or cannot be examined gives false.
bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// True when path ends in ".N" for a backup number N.
bool IsNumberedBackup(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  // At least one and at most two characters may follow the last dot: "app.log.7" goes on to the
  // digit test, while "app.log." and "app.log.2024" are refused here. The limit also keeps the
  // number small enough for std::stoi, which throws on overflow.
  if (dot == std::string::npos || dot + 1 >= path.size() || path.size() - dot - 1 > 2) return false;
  for (std::size_t i = dot + 1; i < path.size(); ++i) {
    if (path[i] < '0' || path[i] > '9') return false;
  }
  const int n = std::stoi(path.substr(dot + 1));
  return n >= LOG_BACKUPS_MIN && n <= LOG_BACKUPS_MAX && path.find('/', dot) == std::string::npos;
}

// Relies on records arriving oldest first, since it compares no times: the first call sets both
// times, and each later one moves only last. After records at 10:00, 10:05 and 10:09, count is 3,
// first 10:00 and last 10:09.
void Count(Listed* l, const std::string& time, long long ruleCode) {
  if (l->count++ == 0) l->first = time;
  l->last = time;
  l->ruleCode = ruleCode;
}

// A member the record lacks becomes "", so records that lack the same member and agree in the rest
// share one key.
ChannelKey KeyOf(const json::Value& r) {
  return {r.Text(kMemberType),    r.Text(kMemberQMgr),    r.Text(kMemberChannel),
          r.Text(kMemberConName), r.Text(kMemberPartner), r.Text(kMemberRemoteUser)};
}

// Gives 0 for a member that is missing, is not a number, or has a fraction or exponent, so a 0 in
// the report can also mean that no usable code was there.
long long Integer(const json::Value& r, const char* name) {
  const json::Value* v = r.Find(name);
  return v != nullptr && v->kind == json::Value::kNumber && v->integral ? v->integer : 0;
}

// The review entries of the channel key: they sit together in the map, which orders
// by channel first (and no rule sorts before "").
auto ReviewRange(Tally* t, const ChannelKey& key) {
  // With an empty rule name this finds the first entry of the channel, whatever its rule. If the
  // channel has none, it lands on the next channel or the end, and the range comes out empty.
  auto first = t->review.lower_bound({key, std::string()});
  auto last = first;
  while (last != t->review.end() && last->first.first == key) ++last;
  return std::make_pair(first, last);
}

// Must see the records in the order they were written: the times kept by Count and the state of
// the review list both depend on what came before.
void Take(const json::Value& r, Tally* t) {
  ++t->records;
  const std::string event = r.Text(kMemberEvent);
  // A record without an event is no decision; it counts in records only.
  if (event.empty()) return;
  ++t->decisions;
  const ChannelKey key = KeyOf(r);
  const std::string rule = r.Text(kMemberRule);
  const long long code = Integer(r, kMemberRuleCode);
  const std::string time = r.Text("time");
  TypeCounts& type = t->perType[key.type];
  if (event == kEventAllowed) {
    ++type.allowed;
    // An allowed record that still names a rule leaves the review entries as they are.
    if (rule.empty()) {
      // Every rule admits the channel now: nothing left to review for it.
      const auto [first, last] = ReviewRange(t, key);
      t->review.erase(first, last);
    }
  } else if (event == kEventRefused) {
    ++type.refused;
    RuleCounts& rc = t->perRule[rule];
    ++rc.refused;
    rc.ruleCode = code;
    Count(&t->refused[{key, rule}], time, code);
    // Marks the entries of this channel under every rule, not just the one that refused now. A
    // channel with no earlier would-refuse record has none, and a refusal alone adds none.
    for (auto [it, last] = ReviewRange(t, key); it != last; ++it) it->second.since = kEventRefused;
  } else if (event == kEventWouldRefuse) {
    ++type.wouldRefuse;
    RuleCounts& rc = t->perRule[rule];
    ++rc.wouldRefuse;
    rc.ruleCode = code;
    Count(&t->wouldRefuse[{key, rule}], time, code);
    // Admitted only because of AuditOnly (which refuses nothing): to review. The
    // record is an error line, written at every level.
    Review& rv = t->review[{key, rule}];
    Count(&rv.listed, time, code);
    // The note stands only for refusals after the latest would-refuse record of this entry:
    // would-refuse, refused, would-refuse leaves since empty again.
    rv.since.clear();
  } else if (event == kEventChanged) {
    ++type.changed;
    ChangeEntry& c = t->changes[{key.type, key.qmgr, key.channel}];
    ++c.count;
    c.last = time;
    // Without this the list would pile up the fields of all records instead of showing the last
    // one's.
    c.changes.clear();
    if (const json::Value* ch = r.Find(kMemberChanges); ch != nullptr) {
      for (const auto& [field, value] : ch->members) c.changes.emplace_back(field, value.text);
    }
  }
}

// Reads one file's records: complete lines only, so that a line still being
// written (no line feed yet) is counted as partial, not as an error.
bool ReadFile(const std::string& path, Tally* t) {
  // Binary mode keeps the bytes as they are in the file.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  const std::string data = all.str();
  std::size_t from = 0;
  while (from < data.size()) {
    const std::size_t end = data.find('\n', from);
    // The text after the last line feed is left out of all other counts, so a file adds at most 1
    // to partial.
    if (end == std::string::npos) {
      ++t->partial;
      break;
    }
    // A view into data, without the line feed; data must outlive its use. The next search starts
    // just after the line feed, set here before any of the continue statements below.
    const std::string_view line(data.data() + from, end - from);
    from = end + 1;
    // Skipped without being counted, and needed before front(), which must not be called on an
    // empty view.
    if (line.empty()) continue;
    if (line.front() != '{') {
      ++t->textLines;
      continue;
    }
    json::Value record;
    if (!json::Parse(line, &record, nullptr) || record.kind != json::Value::kObject) {
      ++t->unreadable;
      continue;
    }
    Take(record, t);
  }
  // Reached only when the file could be opened, even if it held no record. RunReport takes an
  // empty list to mean that nothing could be read.
  t->files.push_back(path);
  return true;
}

// A value as the text report shows it: escaped as the exit's text lines escape
// text from outside, so that no name can forge a line or a field.
std::string Shown(const std::string& s) {
  std::string out(EscapedSize(s.size()), '\0');
  EscapeTextBytes(out.data(), out.size(), s);
  // Cuts the buffer at its first null byte, which drops the part the escaped text did not need.
  out.resize(std::strlen(out.c_str()));
  return out;
}

// An empty partner is still shown as '', while the remote user is left out when empty.
std::string ChannelText(const ChannelKey& k) {
  std::string s = k.type + " '" + Shown(k.channel) + "' on '" + Shown(k.qmgr) + "'";
  s += " from '" + Shown(k.conname) + "'";
  s += " partner '" + Shown(k.partner) + "'";
  if (!k.remoteUser.empty()) s += " remote user '" + Shown(k.remoteUser) + "'";
  return s;
}

std::string Times(const Listed& l) {
  return std::to_string(l.count) + (l.count == 1 ? " time" : " times") + ", last " + l.last;
}

void PrintText(const Tally& t) {
  std::cout << "Records:    " << t.records << " in " << t.files.size() << " file"
            << (t.files.size() == 1 ? "" : "s") << ", " << t.decisions << " decision"
            << (t.decisions == 1 ? "" : "s");
  if (t.textLines > 0) std::cout << "; " << t.textLines << " text lines skipped";
  if (t.unreadable > 0) std::cout << "; " << t.unreadable << " unreadable records";
  if (t.partial > 0) std::cout << "; " << t.partial << " line still being written";
  std::cout << "\n";
  for (const std::string& f : t.files) std::cout << "  " << f << "\n";

  std::cout << "\nDecisions per type:\n";
  std::printf("  %-10s %8s %8s %13s %8s\n", "TYPE", "allowed", "refused", "would_refuse",
              "changed");
  std::cout << std::flush;
  for (const auto& [type, c] : t.perType) {
    std::printf("  %-10s %8lld %8lld %13lld %8lld\n", Shown(type).c_str(), c.allowed, c.refused,
                c.wouldRefuse, c.changed);
  }
  // Pushes out the rows written with printf before std::cout writes the next section.
  std::fflush(stdout);
  std::cout << "\nDecisions per rule:\n";
  if (t.perRule.empty()) std::cout << "  none refused or would refuse\n";
  for (const auto& [rule, c] : t.perRule) {
    std::cout << "  " << Shown(rule) << " (" << c.ruleCode << "): " << c.refused << " refused, "
              << c.wouldRefuse << " would refuse\n";
  }
  // Works for both maps, whose keys pair a channel with a rule name. An empty map prints "none" on
  // the heading line.
  auto list = [](const char* heading, const auto& entries) {
    std::cout << "\n" << heading << (entries.empty() ? " none\n" : "\n");
    for (const auto& [k, l] : entries) {
      std::cout << "  " << ChannelText(k.first) << ": " << Shown(k.second) << " (" << Times(l)
                << ")\n";
    }
  };
  list("Refused channels:", t.refused);
  list("Would-refuse channels (AuditOnly = Y):", t.wouldRefuse);
  std::cout << "\nTo review before AuditOnly = N (admitted under AuditOnly = Y, refused by the "
               "policy):"
            << (t.review.empty() ? " none\n" : "\n");
  for (const auto& [k, rv] : t.review) {
    std::cout << "  " << ChannelText(k.first) << ": " << Shown(k.second) << " ("
              << Times(rv.listed) << (rv.since.empty() ? "" : "; refused since") << ")\n";
  }
  std::cout << "\nChanges written per channel:" << (t.changes.empty() ? " none\n" : "\n");
  for (const auto& [k, c] : t.changes) {
    // The key holds type, queue manager and channel in that order; the text shows the channel
    // before the queue manager, hence index 2 before index 1.
    std::cout << "  " << Shown(std::get<0>(k)) << " '" << Shown(std::get<2>(k)) << "' on '"
              << Shown(std::get<1>(k)) << "': " << c.count << (c.count == 1 ? " time" : " times")
              << ", last " << c.last << ":";
    for (const auto& [field, value] : c.changes) {
      std::cout << " " << Shown(field) << "='" << Shown(value) << "'";
    }
    std::cout << "\n";
  }
}

// Writes members without the enclosing braces, so that the caller can add its own to the same
// object.
void PrintChannelJson(std::ostream& out, const ChannelKey& k) {
  out << "\"type\":" << Quoted(k.type) << ",\"qmgr\":" << Quoted(k.qmgr)
      << ",\"channel\":" << Quoted(k.channel) << ",\"conname\":" << Quoted(k.conname)
      << ",\"partner\":" << Quoted(k.partner) << ",\"remote_user\":" << Quoted(k.remoteUser);
}

// Leaves the object open: the caller must write the closing brace. The review list uses this to
// append refused_since first.
void PrintListedJson(std::ostream& out, const ChannelKey& k, const std::string& rule,
                     const Listed& l) {
  out << "{";
  PrintChannelJson(out, k);
  out << ",\"rule\":" << Quoted(rule) << ",\"rule_code\":" << l.ruleCode
      << ",\"count\":" << l.count << ",\"first\":" << Quoted(l.first)
      << ",\"last\":" << Quoted(l.last);
}

void PrintJsonReport(const Tally& t) {
  std::ostringstream out;
  // The status can be fixed, because RunReport calls this only after at least one file was read.
  out << "{\"status\":0,\"files\":";
  PrintJsonList(out, t.files);
  out << ",\"records\":" << t.records << ",\"decisions\":" << t.decisions
      << ",\"text_lines\":" << t.textLines << ",\"unreadable\":" << t.unreadable
      << ",\"partial\":" << t.partial << ",\"per_type\":{";
  // Empty before the first element and a comma from then on, so no comma trails; it must be reset
  // before each new list or object.
  const char* sep = "";
  for (const auto& [type, c] : t.perType) {
    out << sep << Quoted(type) << ":{\"allowed\":" << c.allowed << ",\"refused\":" << c.refused
        << ",\"would_refuse\":" << c.wouldRefuse << ",\"changed\":" << c.changed << "}";
    sep = ",";
  }
  out << "},\"per_rule\":{";
  sep = "";
  for (const auto& [rule, c] : t.perRule) {
    out << sep << Quoted(rule) << ":{\"rule_code\":" << c.ruleCode << ",\"refused\":" << c.refused
        << ",\"would_refuse\":" << c.wouldRefuse << "}";
    sep = ",";
  }
  out << "}";
  auto list = [&out](const char* name, const auto& entries) {
    out << ",\"" << name << "\":[";
    const char* s = "";
    for (const auto& [k, l] : entries) {
      out << s;
      PrintListedJson(out, k.first, k.second, l);
      out << "}";
      s = ",";
    }
    out << "]";
  };
  list("refused", t.refused);
  list("would_refuse", t.wouldRefuse);
  out << ",\"review\":[";
  sep = "";
  for (const auto& [k, rv] : t.review) {
    out << sep;
    PrintListedJson(out, k.first, k.second, rv.listed);
    out << ",\"refused_since\":" << (rv.since.empty() ? "false" : "true") << "}";
    sep = ",";
  }
  out << "],\"changes\":[";
  sep = "";
  for (const auto& [k, c] : t.changes) {
    out << sep << "{\"type\":" << Quoted(std::get<0>(k)) << ",\"qmgr\":" << Quoted(std::get<1>(k))
        << ",\"channel\":" << Quoted(std::get<2>(k)) << ",\"count\":" << c.count
        << ",\"last\":" << Quoted(c.last) << ",\"changes\":{";
    const char* s = "";
    for (const auto& [field, value] : c.changes) {
      out << s << Quoted(field) << ":" << Quoted(value);
      s = ",";
    }
    out << "}}";
    sep = ",";
  }
  out << "]}\n";
  // The report is built in memory and written as one string.
  std::cout << out.str();
}

}  // namespace

std::vector<std::string> LogFilesOf(const std::string& log) {
  if (IsNumberedBackup(log)) return {log};
  std::vector<std::string> files;
  // Counts down because the highest number is taken as the oldest file, so with backups 1 and 2
  // present the order is log.2, log.1, log. Gaps in the numbers do no harm, as each one is looked
  // up.
  for (int n = LOG_BACKUPS_MAX; n >= LOG_BACKUPS_MIN; --n) {
    const std::string backup = log + "." + std::to_string(n);
    if (IsRegularFile(backup)) files.push_back(backup);
  }
  // Added without checking that it exists, so that a log that cannot be opened is reported by
  // RunReport rather than passed over.
  files.push_back(log);
  return files;
}

int RunReport(const Options& opt) {
  Tally t;
  std::vector<std::string> missing;
  std::set<std::string> seen;  // a file named twice (a log and its backup) is read once
  for (const std::string& log : opt.reportFiles) {
    for (const std::string& file : LogFilesOf(log)) {
      // Compares the names as text: the same file reached by two spellings is read twice.
      if (!seen.insert(file).second) continue;
      if (!ReadFile(file, &t)) missing.push_back(file);
    }
  }
  if (t.files.empty()) return Failure(opt.json, "cannot read " + missing.front());
  // Goes to standard error, so that standard output holds nothing but the report. A file that
  // could not be read does not change the return value once another was read.
  for (const std::string& m : missing) std::cerr << "talvek-check: cannot read " << m << "\n";
  if (opt.json) {
    PrintJsonReport(t);
  } else {
    PrintText(t);
  }
  return kDefined;
}

}  // namespace check
