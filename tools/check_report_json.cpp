// The dry run's report as one JSON object, and the JSON text helpers the tools
// share.
#include "tools/check_report_json.hpp"

#include <cstddef>
#include <iostream>
#include <sstream>
#include <string_view>

#include "common/zetcmn/json.hpp"
#include "exit/schema.hpp"
#include "tools/check_report.hpp"

namespace check {

// Each pass consumes used bytes of input and appends len bytes of output. The two counts can
// differ because an escape is longer than its character, and the explicit length means piece needs
// no terminator.
std::string JsonEscape(const std::string& text) {
  std::string out;
  std::string_view rest(text);
  while (!rest.empty()) {
    char piece[JSON_PIECE_MAX];
    std::size_t len = 0;
    const std::size_t used = JsonEscapePiece(rest, piece, &len);
    out.append(piece, len);
    rest.remove_prefix(used);
  }
  return out;
}

// Built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) on "\"" + std::string.
std::string Quoted(const std::string& s) {
  std::string quoted(1, '"');
  quoted += check::JsonEscape(s);
  quoted += '"';
  return quoted;
}

void PrintJsonList(std::ostream& out, const std::vector<std::string>& items) {
  out << "[";
  // The comma goes before every item but the first, so an empty list gives [] and two items give
  // ["a","b"].
  for (std::size_t i = 0; i < items.size(); ++i) out << (i ? "," : "") << Quoted(items[i]);
  out << "]";
}

// Writes no comma at either end, so the caller can put the members first in an object and continue
// with its own comma.
void PrintChannelMembers(std::ostream& out, const Report& r) {
  const Options& o = *r.opt;
  out << "\"type\":" << Quoted(r.kind->typeWord) << ",\"reason\":" << Quoted(ReasonName(r.reason))
      << ",\"name\":" << Quoted(o.channel) << ",\"conname\":" << Quoted(o.conname)
      << ",\"partner\":" << Quoted(o.partner) << ",\"qmgr\":" << Quoted(o.qmgr)
      << ",\"remote_user\":" << Quoted(o.remoteUser);
}

void PrintJson(const Report& r) {
  const Options& o = *r.opt;
  // The whole object is collected in memory first, so an exception while building it leaves no
  // partial JSON on standard output.
  std::ostringstream out;
  out << "{\"status\":" << (r.defined() ? kDefined : kRefused)
      << ",\"module\":" << Quoted(r.module) << ",\"version\":" << Quoted(r.version)
      << ",\"config\":" << Quoted(r.config) << ",\"channel\":{";
  PrintChannelMembers(out, r);
  // Continues the channel object after remote_user; the brace after cxp_version closes it, and
  // answer is back at the top level.
  out << ",\"mca_user\":" << Quoted(o.mcaUser)
      << ",\"cd_version\":" << r.cdVersion << ",\"cxp_version\":" << r.cxpVersion << "}"
      << ",\"answer\":" << Quoted(r.defined() ? "defined" : "refused")
      << ",\"response\":" << Quoted(ResponseText(r.response)) << ",\"rule\":" << Quoted(r.rule)
      << ",\"feedback\":" << r.feedback;
  // Only under AuditOnly; every other answer carries no such member.
  if (r.wouldRefuse) out << ",\"would_refuse\":true";
  out << ",\"changes\":[";
  for (std::size_t i = 0; i < r.changes.size(); ++i) {
    const check::FieldChange& c = r.changes[i];
    // Values rendered by ChangedFields may already hold escapes. Quoted escapes their backslashes
    // again, so \x00 is written as \\x00 and a JSON parser returns \x00.
    out << (i ? "," : "") << "{\"field\":" << Quoted(c.field) << ",\"before\":" << Quoted(c.before)
        << ",\"after\":" << Quoted(c.after) << "}";
  }
  // Closes the changes array and opens log, which stays open until the brace before notes.
  out << "],\"log\":{\"init\":";
  PrintJsonList(out, r.initLines);
  out << ",\"definition\":";
  PrintJsonList(out, r.defineLines);
  out << ",\"term\":";
  PrintJsonList(out, r.termLines);
  out << "},\"notes\":";
  PrintJsonList(out, r.notes);
  out << "}\n";
  std::cout << out.str();
}

}  // namespace check
