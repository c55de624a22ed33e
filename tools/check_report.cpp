/*
 * Renders the raw bytes of a channel definition as text and prints a finished Report. The
 * MQCD_FIELDS table drives both the comparison and the lookup by name: a row gives offset, size
 * and kind, and ValueText formats the bytes found there, so both show a value alike. PrintText
 * only reads the Report, whose opt and kind pointers must be set beforehand.
 */
#include "tools/check_report.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "exit/schema.hpp"
#include "mq/mqcd_fields.hpp"
#include "mq/zetmq.hpp"

namespace check {

namespace {

// The high half of a byte comes first: 0x4F becomes 4F, and n bytes give 2n digits.
std::string Hex(const unsigned char* p, std::size_t n) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += kDigits[p[i] >> 4];
    out += kDigits[p[i] & 15];
  }
  return out;
}

std::string ValueText(const MqcdField& f, const unsigned char* base) {
  const unsigned char* p = base + f.offset;
  switch (f.kind) {
    case MqcdFieldKind::kChars: return FieldValueText(reinterpret_cast<const char*>(p), f.size);
    case MqcdFieldKind::kLong: {
      MQLONG v;
      // Copied rather than read through a cast pointer, since a byte address need not meet
      // MQLONG's alignment.
      std::memcpy(&v, p, sizeof v);
      return std::to_string(v);
    }
    case MqcdFieldKind::kLongs: {
      std::string out;
      // f.size counts bytes and must be a multiple of sizeof(MQLONG), or the last copy would read
      // past the field. Two values 1 and 2 come out as 1,2.
      for (std::size_t i = 0; i < f.size; i += sizeof(MQLONG)) {
        MQLONG v;
        std::memcpy(&v, p + i, sizeof v);
        if (!out.empty()) out += ',';
        out += std::to_string(v);
      }
      return out;
    }
    case MqcdFieldKind::kPointer: {
      void* v;
      std::memcpy(&v, p, sizeof v);
      char text[32];
      std::snprintf(text, sizeof text, "%p", v);
      return text;
    }
    case MqcdFieldKind::kBytes: return Hex(p, f.size);
  }
  return "";
}

}  // namespace

std::vector<FieldChange> ChangedFields(const MQCD& before, const MQCD& after, std::size_t length) {
  if (length > sizeof(MQCD)) length = sizeof(MQCD);
  const auto* b = reinterpret_cast<const unsigned char*>(&before);
  const auto* a = reinterpret_cast<const unsigned char*>(&after);
  std::vector<FieldChange> changes;
  for (const MqcdField& f : MQCD_FIELDS) {
    // Stopping instead of skipping relies on the table being in ascending layout order. A field
    // cut by the limit is left out whole: with length 100, an 8-byte field at offset 96 would end
    // at 104.
    if (f.offset + f.size > length) break;
    if (std::memcmp(b + f.offset, a + f.offset, f.size) == 0) continue;
    changes.push_back({f.name, ValueText(f, b), ValueText(f, a)});
  }
  return changes;
}

bool FieldText(const MQCD& cd, std::size_t length, const std::string& field, std::string* text) {
  if (length > sizeof(MQCD)) length = sizeof(MQCD);
  for (const MqcdField& f : MQCD_FIELDS) {
    // Passing over a row, not stopping, keeps the lookup independent of table order. Without a
    // match *text stays untouched.
    if (field != f.name || f.offset + f.size > length) continue;
    *text = ValueText(f, reinterpret_cast<const unsigned char*>(&cd));
    return true;
  }
  return false;
}

std::string ResponseText(MQLONG response) {
  const char* name = ExitResponseName(response);
  // A std::string must not be built from a null pointer, hence the test before the conversion.
  return name != nullptr ? std::string(name) : std::to_string(response);
}

std::string DecidingRuleKey(const AdmissionDecision& decision, MQLONG reason) {
  const AdmissionRule* rule = DecidingRule(decision);
  return rule != nullptr ? RuleKey(*rule, reason) : "";
}

std::string FieldValueText(const char* field, std::size_t n) {
  while (n > 0 && field[n - 1] == ' ') --n;
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    // Where char is signed, byte 0xE9 would be negative and %02X would print it sign-extended; the
    // cast keeps it at E9.
    unsigned char c = static_cast<unsigned char>(field[i]);
    // Doubling the backslash keeps literal text such as \x41 in a field distinct from an escaped
    // byte.
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02X", c);
      out += esc;
    }
  }
  return out;
}

namespace {

void PrintLines(const char* heading, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  std::cout << heading << "\n";
  for (const std::string& line : lines) std::cout << "  " << line << "\n";
}

}  // namespace

void PrintText(const Report& r) {
  const Options& o = *r.opt;
  std::cout << "Module:     " << r.module << " (version " << r.version << ")\n"
            << "Config:     " << r.config << "\n"
            << "Channel:    " << r.kind->typeWord << " '" << o.channel << "'"
            << (o.conname.empty() ? "" : " from '" + o.conname + "'") << " on " << o.qmgr;
  if (!o.partner.empty()) std::cout << ", partner '" << o.partner << "'";
  if (!o.remoteUser.empty()) std::cout << ", remote user '" << o.remoteUser << "'";
  std::cout << "\n";
  std::cout << "Answer:     " << (r.defined() ? "defined" : "refused") << " ("
            << ResponseText(r.response) << ")\n";
  if (!r.rule.empty()) {
    // A negative index means the key has no row in kAdmissionRules, so the key is printed without
    // a meaning.
    const int rule = FindRuleByKey(r.rule);
    std::cout << "Rule:       " << r.rule;
    if (rule >= 0) std::cout << " (" << kAdmissionRules[rule].meaning << ")";
    std::cout << "\n";
  }
  // The sum splits the code into base and offset: MQFB_APPL_FIRST + 3 is shown with 3 as its
  // second part.
  if (r.feedback != MQFB_NONE) {
    std::cout << "Feedback:   " << r.feedback << " (MQFB_APPL_FIRST + "
              << r.feedback - MQFB_APPL_FIRST << ", given to the queue manager)\n";
  }
  if (r.wouldRefuse) {
    std::cout << "Audit:      AuditOnly = Y: defined, but " << r.rule
              << " would refuse it with AuditOnly = N\n";
  }
  for (const std::string& note : r.notes) std::cout << "Note:       " << note << "\n";
  if (r.changes.empty()) {
    std::cout << "Changed:    none\n";
  } else {
    std::cout << "Changed:\n";
    for (const check::FieldChange& c : r.changes) {
      std::cout << "  " << c.field << ": '" << c.before << "' -> '" << c.after << "'\n";
    }
  }
  PrintLines("Log lines of the initialisation:", r.initLines);
  PrintLines("Log lines of the automatic definition:", r.defineLines);
  PrintLines("Log lines of the termination:", r.termLines);
}

}  // namespace check
