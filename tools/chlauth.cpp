// talvek-check --chlauth (see chlauth.hpp).
//
// For each channel type whose switch is Y and each profile of its naming standard
// ('*' without one), the records are: one ADDRESSMAP USERSRC(CHANNEL) per entry of
// the allow list that applies to the type, one USERSRC(NOACCESS) per entry of the
// block lists (BlockIP and BlockIP.<type>: the exit checks both), and the backstop
// ADDRESS('*') USERSRC(NOACCESS). The queue manager takes, of the records whose
// profile and address match a channel, the one of the most specific profile and,
// under it, of the most specific address; so the set says what the exit says when
// each block entry that shares addresses with an allow entry is the more specific
// of the two, and when the profiles of two types with different rules share no
// channel name. Where that does not hold, or an entry has no generic address, the
// tool says so and the status is 1.
#include "tools/chlauth.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/zetcmn/network.hpp"
#include "common/zetcmn/pattern.hpp"
#include "exit/paths.hpp"
#include "tools/chlauth_address.hpp"
#include "tools/check_report.hpp"
#include "tools/dryrun.hpp"
#include "tools/exit_policy.hpp"

namespace check {

namespace {

using chlauth::GenericAddress;
using chlauth::Outcome;
using chlauth::Translation;

constexpr std::size_t kDescrLength = 64;  // MQSC's DESCR of a channel authentication record

// Where a record or a finding came from: a key of talvek.ini, its line (0: not
// given) and the entry of its list.
struct Source {
  std::string key;
  int line = 0;
  std::string entry;
};

std::string Where(const Source& s) {
  std::string out = kIniFileBaseName;
  if (s.line > 0) {
    out += ":" + std::to_string(s.line) + " " + s.key;
  } else {
    out += " " + s.key + " (not given)";
  }
  return out;
}

// The record's DESCR: the line it came from and, when it fits, the entry.
std::string Descr(const Source& s, const char* what) {
  std::string out = Where(s);
  if (what != nullptr) out += std::string(" ") + what;
  if (!s.entry.empty() && out.size() + 1 + s.entry.size() <= kDescrLength) out += " " + s.entry;
  if (out.size() > kDescrLength) out.resize(kDescrLength);
  return out;
}

// An MQSC string: quoted, a quote inside doubled.
std::string Mqsc(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

struct AddressRule {
  GenericAddress generic;
  std::string text;
  bool noAccess = false;
  bool backstop = false;
  Source source;
};

struct Profile {
  std::string profile;
  Source source;
};

// What one channel type gives.
struct TypeResult {
  const AutoReasonRow* type = nullptr;
  std::vector<Profile> profiles;
  std::vector<AddressRule> rules;  // allow, block, then the record of '*'
  std::vector<bool> emitted;       // per profile: its records are printed
};

struct Finding {
  const AutoReasonRow* type;
  Source source;
  std::string text;
};

struct RunCheck {
  const AutoReasonRow* type;
  std::string channel;
  std::string address;
  ExitAnswer answer;
};

class Generator {
 public:
  Generator(const ExitPolicy& policy, const Options& opt) : policy_(policy), opt_(opt) {}

  void Build();
  void Check(const std::vector<NetAddress>& addresses);
  int Print() const;

 private:
  PolicyValue Switch(const char* key) const { return policy_.Value(key); }
  // The list of base that the exit applies to type: its per-type form when present.
  PolicyValue ListFor(const char* base, const AutoReasonRow& type) const {
    const int own = FindPerTypeKey(base, type.reason);
    if (own >= 0 && policy_.Present(kIniKeys[own].name)) return policy_.Value(kIniKeys[own].name);
    return policy_.Value(base);
  }
  // The block lists the exit checks a channel of type against: BlockIP and the
  // type's own, which adds to it.
  static std::array<const char*, 2> BlockListKeys(const AutoReasonRow& type) {
    return {"BlockIP", kIniKeys[FindPerTypeKey("BlockIP", type.reason)].name};
  }
  // The first list that the exit reads for type and cannot read as written; its key
  // is null when every one can be read.
  PolicyValue UnreadableList(const AutoReasonRow& type) const {
    std::vector<PolicyValue> lists;
    for (const char* key : BlockListKeys(type)) lists.push_back(policy_.Value(key));
    if (Switch("UseAllowIP").text == "Y") lists.push_back(ListFor("AllowIP", type));
    if (Switch("UseNamingStandard").text == "Y") lists.push_back(ListFor("NamingStandard", type));
    for (const PolicyValue& list : lists) {
      if (list.key != nullptr && policy_.Unreadable(list.key)) return list;
    }
    return {};
  }
  void Untranslated(const AutoReasonRow* t, const Source& s, const std::string& text) {
    untranslated_.push_back({t, s, text});
  }
  void Note(const AutoReasonRow* t, const Source& s, const std::string& text) {
    notes_.push_back({t, s, text});
  }
  // The entries of a list as the list filter takes them.
  std::vector<Source> Entries(const PolicyValue& list, const AutoReasonRow& t);
  void BuildProfiles(const AutoReasonRow& t, TypeResult* r);
  void BuildAddresses(const AutoReasonRow& t, TypeResult* r);
  void CompareTypes();
  void NoteClusterNames();
  std::string Command(const Profile& p, const AddressRule& rule) const;
  static std::string AnswerText(const ExitAnswer& a);

  const ExitPolicy& policy_;
  const Options& opt_;
  std::vector<TypeResult> types_;
  std::vector<Finding> untranslated_;
  std::vector<Finding> notes_;
  std::vector<RunCheck> runchecks_;
};

// Every type has its own block list.
static_assert([] {
  for (const AutoReasonRow& t : kAutoReasons) {
    if (FindPerTypeKey("BlockIP", t.reason) < 0) return false;
  }
  return true;
}());

std::vector<Source> Generator::Entries(const PolicyValue& list, const AutoReasonRow& t) {
  std::vector<Source> out;
  if (list.text == PATTERN_MATCH_EVERYTHING) {
    out.push_back({list.key, list.line, PATTERN_MATCH_EVERYTHING});
    return out;
  }
  char token[PATTERN_TOKEN_SIZE];
  const char* rest = list.text.c_str();
  int length = 0;
  for (;;) {
    const char* at = rest;
    const int next = NextListPattern(&rest, token, &length);
    if (next == PATTERN_LIST_END) break;
    if (next == PATTERN_LIST_TOO_LONG) {
      Note(&t, {list.key, list.line, std::string(at, 40) + "..."},
           "longer than 255 characters, the entry matches nothing: no record");
      continue;
    }
    out.push_back({list.key, list.line, token});
  }
  return out;
}

void Generator::BuildProfiles(const AutoReasonRow& t, TypeResult* r) {
  const PolicyValue on = Switch("UseNamingStandard");
  if (on.text != "Y") {
    const PolicyValue sw = Switch(t.switchKey);
    r->profiles.push_back({"*", {sw.key, sw.line, ""}});
    return;
  }
  const PolicyValue list = ListFor("NamingStandard", t);
  const std::vector<Source> entries = Entries(list, t);
  if (entries.empty()) {
    Note(&t, {list.key, list.line, ""},
         std::string("the list is empty, so the exit admits no ") + t.channels +
             " channel by name: no records");
  }
  for (const Source& e : entries) {
    std::string profile;
    const Translation tr = chlauth::TranslateProfile(e.entry, &profile);
    if (tr.outcome == Outcome::kNoAddress) {
      Note(&t, e, tr.reason + ": no profile");
      continue;
    }
    if (tr.outcome == Outcome::kUntranslated) {
      Untranslated(&t, e,
                   tr.reason + "; the channels it names get no records here, so the queue "
                               "manager's other records decide for them");
      continue;
    }
    const bool known = std::any_of(r->profiles.begin(), r->profiles.end(),
                                   [&](const Profile& p) { return p.profile == profile; });
    if (!known) r->profiles.push_back({profile, e});
  }
}

void Generator::BuildAddresses(const AutoReasonRow& t, TypeResult* r) {
  std::vector<AddressRule> allow, block;
  auto add = [&](const Source& e, bool noAccess) {
    const Translation tr = chlauth::TranslateEntry(e.entry);
    if (tr.outcome == Outcome::kNoAddress) {
      Note(&t, e, tr.reason + ": no record");
      return;
    }
    if (tr.outcome == Outcome::kUntranslated) {
      Untranslated(&t, e,
                   tr.reason +
                       (noAccess ? "; without its record the queue manager admits what the exit "
                                   "blocks"
                                 : "; without its record the queue manager refuses what the exit "
                                   "admits"));
      return;
    }
    std::vector<AddressRule>& into = noAccess ? block : allow;
    const std::string text = chlauth::GenericText(tr.generic);
    for (const AddressRule& known : into) {
      if (known.text == text) return;  // the same addresses again
    }
    into.push_back({tr.generic, text, noAccess, false, e});
  };

  const PolicyValue useAllow = Switch("UseAllowIP");
  if (useAllow.text == "Y") {
    const PolicyValue list = ListFor("AllowIP", t);
    const std::vector<Source> entries = Entries(list, t);
    if (entries.empty()) {
      Note(&t, {list.key, list.line, ""},
           "the list is empty, so the exit admits no address: the backstop refuses every one");
    }
    for (const Source& e : entries) add(e, false);
  } else {
    // The rule is off: the exit admits every address.
    add({useAllow.key, useAllow.line, PATTERN_MATCH_EVERYTHING}, false);
  }
  for (const char* key : BlockListKeys(t)) {
    const PolicyValue list = policy_.Value(key);
    if (list.text.empty()) continue;  // absent or empty: blocks nothing
    for (const Source& e : Entries(list, t)) add(e, true);
  }

  // An allow entry inside a block entry admits nothing at the exit: no record.
  std::vector<AddressRule> kept;
  for (const AddressRule& a : allow) {
    const auto inside = std::find_if(block.begin(), block.end(), [&](const AddressRule& b) {
      return chlauth::GenericContains(b.generic, a.generic);
    });
    if (inside != block.end()) {
      Note(&t, a.source,
           "every address it holds is blocked by " + Where(inside->source) + " '" +
               inside->source.entry + "', so it admits nothing: no record");
      continue;
    }
    kept.push_back(a);
  }
  // Where a block entry shares addresses with an allow entry, the block record must
  // be the more specific one, or the queue manager admits those addresses.
  for (const AddressRule& a : kept) {
    for (const AddressRule& b : block) {
      if (!chlauth::GenericIntersects(a.generic, b.generic) ||
          chlauth::GenericMoreSpecific(b.generic, a.generic)) {
        continue;
      }
      Untranslated(&t, b.source,
                   "not expressible: it shares addresses with " + Where(a.source) + " '" +
                       a.source.entry + "' (" + a.text +
                       ") without being the more specific record, and the queue manager takes "
                       "the most specific match: it would admit from " + b.text +
                       " what the exit blocks");
    }
  }

  // The record of '*': blocked, admitted, or the backstop.
  const auto any = [](const AddressRule& x) { return x.generic.family == NET_FAMILY_NONE; };
  const bool blockAll = std::any_of(block.begin(), block.end(), any);
  const bool allowAll = std::any_of(kept.begin(), kept.end(), any);
  for (const AddressRule& a : kept) {
    if (!any(a)) r->rules.push_back(a);
  }
  for (const AddressRule& b : block) {
    if (!any(b)) r->rules.push_back(b);
  }
  if (blockAll) {
    r->rules.push_back(*std::find_if(block.begin(), block.end(), any));
  } else if (allowAll) {
    r->rules.push_back(*std::find_if(kept.begin(), kept.end(), any));
  } else {
    AddressRule backstop;
    backstop.text = "*";
    backstop.noAccess = true;
    backstop.backstop = true;
    r->rules.push_back(backstop);
  }
}

// Records are kept by name, not by channel type: a channel name that profiles of
// two types both match gets the records of one of them, whichever its type.
void Generator::CompareTypes() {
  // The records of a type as a set: address and whether it refuses.
  auto recordSet = [](const TypeResult& t) {
    std::vector<std::pair<std::string, bool>> set;
    for (const AddressRule& rule : t.rules) set.push_back({rule.text, rule.noAccess});
    std::sort(set.begin(), set.end());
    return set;
  };
  auto sameRules = [&](const TypeResult& a, const TypeResult& b) {
    return recordSet(a) == recordSet(b);
  };
  for (std::size_t i = 0; i < types_.size(); ++i) {
    for (std::size_t j = i + 1; j < types_.size(); ++j) {
      TypeResult& a = types_[i];
      TypeResult& b = types_[j];
      const bool same = sameRules(a, b);
      for (const Profile& pa : a.profiles) {
        for (std::size_t k = 0; k < b.profiles.size(); ++k) {
          const Profile& pb = b.profiles[k];
          if (!chlauth::ProfilesOverlap(pa.profile, pb.profile)) continue;
          if (pa.profile == pb.profile) b.emitted[k] = false;  // one set of records per profile
          if (same) {
            if (pa.profile == pb.profile) {
              Note(b.type, pb.source,
                   std::string("profile '") + pb.profile + "' has the same records as for " +
                       a.type->typeWord + " channels, given there once");
            }
            continue;
          }
          Untranslated(b.type, pb.source,
                       std::string("not expressible: records go by channel name, and names that "
                                   "match both '") +
                           pa.profile + "' (" + a.type->typeWord + ") and '" + pb.profile + "' (" +
                           b.type->typeWord + ") get the records of one profile whatever the "
                           "channel's type, while the exit applies different address rules to "
                           "the two types" +
                           (pa.profile == pb.profile ? std::string("; the records of ") +
                                                           b.type->typeWord + " for it are left out"
                                                     : std::string()));
        }
      }
    }
  }
}

void Generator::Build() {
  for (const AutoReasonRow& t : kAutoReasons) {
    const PolicyValue sw = Switch(t.switchKey);
    const Source at = {sw.key, sw.line, ""};
    if (t.cluster) {
      Note(&t, at,
           "= " + sw.text + "; no records for " + t.channels +
               " channels: a cluster channel's connection name is a host name or an address "
               "with a port, which records of addresses do not take");
      continue;
    }
    if (sw.text != "Y") {
      Note(&t, at,
           "= " + sw.text + ": the exit refuses every " + t.channels +
               " definition; no records (" + t.channels +
               " channels defined otherwise are not governed here)");
      continue;
    }
    TypeResult r;
    r.type = &t;
    if (const PolicyValue list = UnreadableList(t); list.key != nullptr) {
      // The exit refuses every channel of the type: so does the backstop of '*'.
      Note(&t, {list.key, list.line, ""},
           "cannot be read as written, so the exit refuses every " + std::string(t.channels) +
               " channel: only the backstop record");
      r.profiles.push_back({"*", {list.key, list.line, ""}});
      AddressRule backstop;
      backstop.text = "*";
      backstop.noAccess = true;
      backstop.backstop = true;
      r.rules.push_back(backstop);
    } else {
      BuildProfiles(t, &r);
      BuildAddresses(t, &r);
    }
    r.emitted.assign(r.profiles.size(), true);
    types_.push_back(std::move(r));
  }
  CompareTypes();
  NoteClusterNames();
}

// Records go by name: a profile that cluster channels' names can match applies to
// them too when they start inbound, which the exit's cluster rules do not decide.
void Generator::NoteClusterNames() {
  std::vector<std::string> clusterProfiles;
  for (const AutoReasonRow& c : kAutoReasons) {
    if (!c.cluster) continue;
    if (Switch("UseNamingStandard").text != "Y") {
      clusterProfiles.push_back("*");
      continue;
    }
    const PolicyValue list = ListFor("NamingStandard", c);
    if (list.text == PATTERN_MATCH_EVERYTHING) clusterProfiles.push_back("*");
    char token[PATTERN_TOKEN_SIZE];
    const char* rest = list.text.c_str();
    int length = 0;
    for (int next; (next = NextListPattern(&rest, token, &length)) != PATTERN_LIST_END;) {
      std::string profile;
      const Translation tr = next == PATTERN_LIST_TOKEN
                                 ? chlauth::TranslateProfile(token, &profile)
                                 : Translation{Outcome::kNoAddress, {}, ""};
      if (tr.outcome == Outcome::kTranslated) clusterProfiles.push_back(profile);
      // A pattern without a profile may still match names the profiles match.
      if (tr.outcome == Outcome::kUntranslated) clusterProfiles.push_back("*");
    }
  }
  for (const TypeResult& r : types_) {
    for (std::size_t k = 0; k < r.profiles.size(); ++k) {
      const std::string& p = r.profiles[k].profile;
      const bool overlaps =
          std::any_of(clusterProfiles.begin(), clusterProfiles.end(),
                      [&](const std::string& c) { return chlauth::ProfilesOverlap(p, c); });
      if (!r.emitted[k] || !overlaps) continue;
      Note(r.type, r.profiles[k].source,
           "the records of profile '" + p +
               "' also apply to cluster channels whose names match it when they start inbound "
               "(the exit's cluster rules are not these)");
    }
  }
}

std::string Generator::Command(const Profile& p, const AddressRule& rule) const {
  std::string out = "SET CHLAUTH(" + Mqsc(p.profile) + ") TYPE(ADDRESSMAP) ADDRESS(" +
                    Mqsc(rule.text) + ") USERSRC(" + (rule.noAccess ? "NOACCESS" : "CHANNEL") + ")";
  // Under audit the exit refuses nothing: a refusing record only warns.
  if (rule.noAccess && Switch("AuditOnly").text == "Y") out += " WARN(YES)";
  const Source& s = rule.backstop ? p.source : rule.source;
  out += " DESCR(" +
         Mqsc(Descr(s, rule.backstop ? "backstop" : rule.noAccess ? "block" : "allow")) + ")";
  if (opt_.replace) out += " ACTION(REPLACE)";
  return out;
}

std::string Generator::AnswerText(const ExitAnswer& a) {
  if (!a.admitted) return "refused by " + a.rule;
  if (a.wouldRefuse) return "allowed (AuditOnly = Y: " + a.rule + " would refuse it)";
  return "allowed";
}

// For each profile, a sample channel against a sample address of each record (one
// where that record is the most specific match) and against each given address:
// the exit's own decision beside the one the records give. A sample on which they
// differ is a fault of the translation, said as such.
void Generator::Check(const std::vector<NetAddress>& addresses) {
  for (const TypeResult& r : types_) {
    // The record that decides for s: the one that matches it and that no other
    // matching record is more specific than.
    auto decides = [&r](const AddressRule& rule, const NetAddress& s) {
      if (!chlauth::GenericMatches(rule.generic, s)) return false;
      return std::none_of(r.rules.begin(), r.rules.end(), [&](const AddressRule& other) {
        return &other != &rule && chlauth::GenericMatches(other.generic, s) &&
               chlauth::GenericMoreSpecific(other.generic, rule.generic);
      });
    };
    for (std::size_t k = 0; k < r.profiles.size(); ++k) {
      if (!r.emitted[k]) continue;
      const std::string channel = chlauth::SampleChannel(r.profiles[k].profile);
      std::vector<NetAddress> samples;
      for (const AddressRule& rule : r.rules) {
        for (const NetAddress& s : chlauth::GenericSamples(rule.generic)) {
          if (!decides(rule, s)) continue;
          char text[NET_ADDRESS_TEXT_SIZE];
          FormatAddress(text, s);
          const ExitAnswer answer = policy_.Decide(*r.type, channel, text);
          // The partner rule is no rule of addresses and names; under audit a rule
          // that would refuse is what a warning record stands for.
          const bool partner = answer.rule == "RefusePartnerMismatch";
          const bool exitAdmits = (answer.admitted && !answer.wouldRefuse) || partner;
          if (exitAdmits == rule.noAccess) {
            Untranslated(r.type, rule.backstop ? r.profiles[k].source : rule.source,
                         std::string("the records and the exit disagree on ") + r.type->typeWord +
                             " '" + channel + "' from " + text + ": the records " +
                             (rule.noAccess ? "refuse" : "admit") + " it, the exit answers " +
                             AnswerText(answer));
          }
          samples.push_back(s);
          break;
        }
      }
      if (!opt_.runcheck) continue;
      samples.insert(samples.end(), addresses.begin(), addresses.end());
      for (const NetAddress& s : samples) {
        char text[NET_ADDRESS_TEXT_SIZE];
        FormatAddress(text, s);
        runchecks_.push_back({r.type, channel, text, policy_.Decide(*r.type, channel, text)});
      }
    }
  }
}

std::string Comment(const std::string& text) { return "* " + text; }

std::string RunCheckCommand(const RunCheck& c) {
  return "DISPLAY CHLAUTH(" + Mqsc(c.channel) + ") MATCH(RUNCHECK) ADDRESS(" + Mqsc(c.address) +
         ")";
}

std::string FindingText(const Finding& f) {
  std::string out = Where(f.source);
  if (!f.source.entry.empty()) out += " '" + f.source.entry + "'";
  // A switch's note goes on from its key: "AllowRcvr = N: ...".
  return out + (f.text.rfind("= ", 0) == 0 ? " " : ": ") + f.text;
}

int Generator::Print() const {
  const int status = untranslated_.empty() ? 0 : 1;
  std::vector<std::pair<std::string, std::string>> records;  // type word, command
  for (const TypeResult& r : types_) {
    for (std::size_t k = 0; k < r.profiles.size(); ++k) {
      if (!r.emitted[k]) continue;
      for (const AddressRule& rule : r.rules) {
        records.push_back({r.type->typeWord, Command(r.profiles[k], rule)});
      }
    }
  }
  if (opt_.json) {
    std::ostringstream out;
    out << "{\"status\":" << status << ",\"qmgr\":" << Quoted(opt_.qmgr)
        << ",\"config\":" << Quoted(policy_.iniPath()) << ",\"records\":[";
    bool first = true;
    for (const TypeResult& r : types_) {
      for (std::size_t k = 0; k < r.profiles.size(); ++k) {
        if (!r.emitted[k]) continue;
        for (const AddressRule& rule : r.rules) {
          const Source& s = rule.backstop ? r.profiles[k].source : rule.source;
          out << (first ? "" : ",") << "{\"type\":" << Quoted(r.type->typeWord)
              << ",\"profile\":" << Quoted(r.profiles[k].profile)
              << ",\"address\":" << Quoted(rule.text) << ",\"usersrc\":"
              << Quoted(rule.noAccess ? "NOACCESS" : "CHANNEL")
              << ",\"rule\":" << Quoted(rule.backstop ? "backstop" : rule.noAccess ? "block" : "allow")
              << ",\"key\":" << Quoted(s.key) << ",\"line\":" << s.line
              << ",\"entry\":" << Quoted(s.entry)
              << ",\"command\":" << Quoted(Command(r.profiles[k], rule)) << "}";
          first = false;
        }
      }
    }
    auto findings = [&](const std::vector<Finding>& list) {
      out << "[";
      for (std::size_t i = 0; i < list.size(); ++i) {
        const Finding& f = list[i];
        out << (i ? "," : "") << "{\"type\":" << Quoted(f.type ? f.type->typeWord : "")
            << ",\"key\":" << Quoted(f.source.key) << ",\"line\":" << f.source.line
            << ",\"entry\":" << Quoted(f.source.entry) << ",\"reason\":" << Quoted(f.text) << "}";
      }
      out << "]";
    };
    out << "],\"untranslated\":";
    findings(untranslated_);
    out << ",\"notes\":";
    findings(notes_);
    out << ",\"runcheck\":[";
    for (std::size_t i = 0; i < runchecks_.size(); ++i) {
      const RunCheck& c = runchecks_[i];
      out << (i ? "," : "") << "{\"type\":" << Quoted(c.type->typeWord)
          << ",\"channel\":" << Quoted(c.channel) << ",\"address\":" << Quoted(c.address)
          << ",\"command\":" << Quoted(RunCheckCommand(c))
          << ",\"admitted\":" << (c.answer.admitted ? "true" : "false")
          << ",\"wouldRefuse\":" << (c.answer.wouldRefuse ? "true" : "false")
          << ",\"rule\":" << Quoted(c.answer.rule) << "}";
    }
    out << "]}\n";
    std::cout << out.str();
    return status;
  }

  std::ostringstream out;
  out << Comment("Channel authentication records for queue manager " + opt_.qmgr + ", from " +
                 policy_.iniPath())
      << "\n"
      << Comment("(talvek-check --chlauth): at every start of a channel whose name matches a "
                 "profile below,")
      << "\n"
      << Comment("the address rules the exit applies when it defines one.") << "\n";
  for (const AutoReasonRow& t : kAutoReasons) {
    out << "*\n" << Comment(std::string(t.typeWord) + ": " + t.channels + " channels") << "\n";
    for (const Finding& f : notes_) {
      if (f.type == &t) out << Comment(FindingText(f)) << "\n";
    }
    for (const Finding& f : untranslated_) {
      if (f.type == &t) out << Comment("NOT TRANSLATED: " + FindingText(f)) << "\n";
    }
    for (const auto& [type, command] : records) {
      if (type == t.typeWord) out << command << "\n";
    }
  }
  if (!runchecks_.empty()) {
    out << "*\n"
        << Comment("Checks on the queue manager: the record each start would match, and what the "
                   "exit answers")
        << "\n";
    for (const RunCheck& c : runchecks_) {
      out << RunCheckCommand(c) << "\n"
          << Comment(std::string("talvek: ") + c.type->typeWord + " '" + c.channel + "' from " +
                     c.address + ": " + AnswerText(c.answer))
          << "\n";
    }
  }
  if (status != 0) {
    out << "*\n"
        << Comment("INCOMPLETE: " + std::to_string(untranslated_.size()) +
                   (untranslated_.size() == 1 ? " entry is" : " entries are") +
                   " not translated or not expressible (NOT TRANSLATED above): these records "
                   "are not the whole policy")
        << "\n";
  }
  std::cout << out.str();
  if (status != 0) {
    std::cerr << "talvek-check: " << untranslated_.size()
              << (untranslated_.size() == 1 ? " entry" : " entries")
              << " not translated or not expressible; the records are not the whole policy\n";
  }
  return status;
}

// The addresses of --runcheck: each an IP address, or a file of them (one a line;
// blank lines and lines starting with '#' skipped).
bool RunCheckAddresses(const std::vector<std::string>& given, std::vector<NetAddress>* out,
                       std::string* error) {
  for (const std::string& g : given) {
    NetAddress a{};
    if (ParseAddress(g, &a)) {
      out->push_back(a);
      continue;
    }
    std::string content;
    if (!dryrun::ReadWholeFile(g, &content)) {
      *error = "--runcheck: '" + g + "' is neither an IP address nor a readable file (" +
               std::strerror(errno) + ")";
      return false;
    }
    std::istringstream file(content);
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
      ++number;
      const std::size_t b = line.find_first_not_of(" \t\r");
      if (b == std::string::npos || line[b] == '#') continue;
      const std::size_t e = line.find_last_not_of(" \t\r");
      const std::string text = line.substr(b, e + 1 - b);
      if (!ParseAddress(text, &a)) {
        *error = g + ":" + std::to_string(number) + ": '" + text + "' is not an IP address";
        return false;
      }
      out->push_back(a);
    }
  }
  return true;
}

}  // namespace

int RunChlauth(const Options& opt) {
  std::string dir;
  std::string error;
  if (!ConfigDirectory(opt.chlauthDir.empty() ? opt.config : opt.chlauthDir, &dir, &error)) {
    return Failure(opt.json, error);
  }
  std::vector<NetAddress> addresses;
  if (!RunCheckAddresses(opt.runcheckAddresses, &addresses, &error)) return UsageError(opt.json, error);
  {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(dir, ec);
    if (!ec && !dir.empty()) dir = WithSlash(absolute.lexically_normal().string());
  }
  ExitPolicy policy;
  if (!policy.Read(dir, opt.qmgr, &error)) return Failure(opt.json, error);
  Generator generator(policy, opt);
  generator.Build();
  generator.Check(addresses);
  return generator.Print();
}

}  // namespace check
