// The dry run's report: the parts of talvek-check's answer that are worked out from
// what a call left behind (the channel-definition fields that changed, the rule
// named by the exit's decision record, the response by its name) and the report
// printed as text. Its JSON writer is tools/check_report_json.hpp.
#pragma once

#include <string>
#include <vector>

#include "exit/schema.hpp"
#include "mq/mqi.hpp"
#include "tools/check_report_json.hpp"
#include "tools/talvek_check_options.hpp"

namespace check {

// One field of a channel definition whose bytes differ after the call, each value
// rendered as text (character fields without their trailing blanks).
struct FieldChange {
  std::string field;
  std::string before;
  std::string after;
};

// Every field within the first length bytes of the definition (its version's
// length, at most sizeof(MQCD)) whose bytes differ between before and after, in
// layout order. Pointer fields compare as addresses.
std::vector<FieldChange> ChangedFields(const MQCD& before, const MQCD& after, std::size_t length);

// The field of the definition named field (as ChangedFields names it) within its
// first length bytes, rendered as ChangedFields renders it, into *text; false for a
// name of no such field.
bool FieldText(const MQCD& cd, std::size_t length, const std::string& field, std::string* text);

// The configuration rule that decided a channel, from the exit's decision record
// (exit/schema.hpp) of its call, named by its key: the type switch ("AllowRcvr",
// ...) for the reason, "BlockIP", "AllowIP", "NamingStandard" or
// "RefusePartnerMismatch". "" when every rule admitted it.
std::string DecidingRuleKey(const AdmissionDecision& decision, MQLONG reason);

// A blank-padded field of n bytes as text: trailing blanks dropped, bytes outside
// printable ASCII written as \xHH.
std::string FieldValueText(const char* field, std::size_t n);

// ---- the dry run's report ----------------------------------------------------------

// The response's name as the MQ layer gives it ("MQXCC_OK", ...), else its number.
std::string ResponseText(MQLONG response);

// Everything the dry run found, printed as text or as JSON.
struct Report {
  std::string module;
  std::string version;
  std::string config;
  const ChannelKind* kind = nullptr;
  MQLONG reason = 0;
  const Options* opt = nullptr;
  MQLONG cdVersion = 0;
  MQLONG cxpVersion = 0;
  MQLONG initResponse = 0;
  MQLONG response = 0;
  MQLONG termResponse = 0;
  std::string rule;
  bool wouldRefuse = false;  // AuditOnly admitted a channel that rule refuses
  MQLONG feedback = MQFB_NONE;  // Feedback of MQCXP as the exit left it (passed as none)
  std::vector<check::FieldChange> changes;
  std::vector<std::string> initLines;
  std::vector<std::string> defineLines;
  std::vector<std::string> termLines;
  std::vector<std::string> notes;
  bool defined() const { return response == MQXCC_OK; }
};

// The report as text, on standard output.
void PrintText(const Report& r);

}  // namespace check
