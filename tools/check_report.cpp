#include "tools/check_report.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

#include "common/zetcmn/json.hpp"
#include "exit/schema.hpp"

namespace check {

namespace {

enum class Kind { kChars, kLong, kLongs, kPointer, kBytes };

struct FieldSpec {
  const char* name;
  std::size_t offset;
  std::size_t size;
  Kind kind;
};

#define TALVEK_FIELD(name, kind) {#name, offsetof(MQCD, name), sizeof(MQCD::name), kind}

// Every field of the definition in layout order.
constexpr FieldSpec kMqcdFields[] = {
    TALVEK_FIELD(ChannelName, Kind::kChars),
    TALVEK_FIELD(Version, Kind::kLong),
    TALVEK_FIELD(ChannelType, Kind::kLong),
    TALVEK_FIELD(TransportType, Kind::kLong),
    TALVEK_FIELD(Desc, Kind::kChars),
    TALVEK_FIELD(QMgrName, Kind::kChars),
    TALVEK_FIELD(XmitQName, Kind::kChars),
    TALVEK_FIELD(ShortConnectionName, Kind::kChars),
    TALVEK_FIELD(MCAName, Kind::kChars),
    TALVEK_FIELD(ModeName, Kind::kChars),
    TALVEK_FIELD(TpName, Kind::kChars),
    TALVEK_FIELD(BatchSize, Kind::kLong),
    TALVEK_FIELD(DiscInterval, Kind::kLong),
    TALVEK_FIELD(ShortRetryCount, Kind::kLong),
    TALVEK_FIELD(ShortRetryInterval, Kind::kLong),
    TALVEK_FIELD(LongRetryCount, Kind::kLong),
    TALVEK_FIELD(LongRetryInterval, Kind::kLong),
    TALVEK_FIELD(SecurityExit, Kind::kChars),
    TALVEK_FIELD(MsgExit, Kind::kChars),
    TALVEK_FIELD(SendExit, Kind::kChars),
    TALVEK_FIELD(ReceiveExit, Kind::kChars),
    TALVEK_FIELD(SeqNumberWrap, Kind::kLong),
    TALVEK_FIELD(MaxMsgLength, Kind::kLong),
    TALVEK_FIELD(PutAuthority, Kind::kLong),
    TALVEK_FIELD(DataConversion, Kind::kLong),
    TALVEK_FIELD(SecurityUserData, Kind::kChars),
    TALVEK_FIELD(MsgUserData, Kind::kChars),
    TALVEK_FIELD(SendUserData, Kind::kChars),
    TALVEK_FIELD(ReceiveUserData, Kind::kChars),
    TALVEK_FIELD(UserIdentifier, Kind::kChars),
    TALVEK_FIELD(Password, Kind::kChars),
    TALVEK_FIELD(MCAUserIdentifier, Kind::kChars),
    TALVEK_FIELD(MCAType, Kind::kLong),
    TALVEK_FIELD(ConnectionName, Kind::kChars),
    TALVEK_FIELD(RemoteUserIdentifier, Kind::kChars),
    TALVEK_FIELD(RemotePassword, Kind::kChars),
    TALVEK_FIELD(MsgRetryExit, Kind::kChars),
    TALVEK_FIELD(MsgRetryUserData, Kind::kChars),
    TALVEK_FIELD(MsgRetryCount, Kind::kLong),
    TALVEK_FIELD(MsgRetryInterval, Kind::kLong),
    TALVEK_FIELD(HeartbeatInterval, Kind::kLong),
    TALVEK_FIELD(BatchInterval, Kind::kLong),
    TALVEK_FIELD(NonPersistentMsgSpeed, Kind::kLong),
    TALVEK_FIELD(StrucLength, Kind::kLong),
    TALVEK_FIELD(ExitNameLength, Kind::kLong),
    TALVEK_FIELD(ExitDataLength, Kind::kLong),
    TALVEK_FIELD(MsgExitsDefined, Kind::kLong),
    TALVEK_FIELD(SendExitsDefined, Kind::kLong),
    TALVEK_FIELD(ReceiveExitsDefined, Kind::kLong),
    TALVEK_FIELD(MsgExitPtr, Kind::kPointer),
    TALVEK_FIELD(MsgUserDataPtr, Kind::kPointer),
    TALVEK_FIELD(SendExitPtr, Kind::kPointer),
    TALVEK_FIELD(SendUserDataPtr, Kind::kPointer),
    TALVEK_FIELD(ReceiveExitPtr, Kind::kPointer),
    TALVEK_FIELD(ReceiveUserDataPtr, Kind::kPointer),
    TALVEK_FIELD(ClusterPtr, Kind::kPointer),
    TALVEK_FIELD(ClustersDefined, Kind::kLong),
    TALVEK_FIELD(NetworkPriority, Kind::kLong),
    TALVEK_FIELD(LongMCAUserIdLength, Kind::kLong),
    TALVEK_FIELD(LongRemoteUserIdLength, Kind::kLong),
    TALVEK_FIELD(LongMCAUserIdPtr, Kind::kPointer),
    TALVEK_FIELD(LongRemoteUserIdPtr, Kind::kPointer),
    TALVEK_FIELD(MCASecurityId, Kind::kBytes),
    TALVEK_FIELD(RemoteSecurityId, Kind::kBytes),
    TALVEK_FIELD(SSLCipherSpec, Kind::kChars),
    TALVEK_FIELD(SSLPeerNamePtr, Kind::kPointer),
    TALVEK_FIELD(SSLPeerNameLength, Kind::kLong),
    TALVEK_FIELD(SSLClientAuth, Kind::kLong),
    TALVEK_FIELD(KeepAliveInterval, Kind::kLong),
    TALVEK_FIELD(LocalAddress, Kind::kChars),
    TALVEK_FIELD(BatchHeartbeat, Kind::kLong),
    TALVEK_FIELD(HdrCompList, Kind::kLongs),
    TALVEK_FIELD(MsgCompList, Kind::kLongs),
    TALVEK_FIELD(CLWLChannelRank, Kind::kLong),
    TALVEK_FIELD(CLWLChannelPriority, Kind::kLong),
    TALVEK_FIELD(CLWLChannelWeight, Kind::kLong),
    TALVEK_FIELD(ChannelMonitoring, Kind::kLong),
    TALVEK_FIELD(ChannelStatistics, Kind::kLong),
    TALVEK_FIELD(SharingConversations, Kind::kLong),
    TALVEK_FIELD(PropertyControl, Kind::kLong),
    TALVEK_FIELD(MaxInstances, Kind::kLong),
    TALVEK_FIELD(MaxInstancesPerClient, Kind::kLong),
    TALVEK_FIELD(ClientChannelWeight, Kind::kLong),
    TALVEK_FIELD(ConnectionAffinity, Kind::kLong),
    TALVEK_FIELD(BatchDataLimit, Kind::kLong),
    TALVEK_FIELD(UseDLQ, Kind::kLong),
    TALVEK_FIELD(DefReconnect, Kind::kLong),
    TALVEK_FIELD(CertificateLabel, Kind::kChars),
    TALVEK_FIELD(SPLProtection, Kind::kLong),
};

#undef TALVEK_FIELD

std::string Hex(const unsigned char* p, std::size_t n) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += kDigits[p[i] >> 4];
    out += kDigits[p[i] & 15];
  }
  return out;
}

std::string ValueText(const FieldSpec& f, const unsigned char* base) {
  const unsigned char* p = base + f.offset;
  switch (f.kind) {
    case Kind::kChars: return FieldValueText(reinterpret_cast<const char*>(p), f.size);
    case Kind::kLong: {
      MQLONG v;
      std::memcpy(&v, p, sizeof v);
      return std::to_string(v);
    }
    case Kind::kLongs: {
      std::string out;
      for (std::size_t i = 0; i < f.size; i += sizeof(MQLONG)) {
        MQLONG v;
        std::memcpy(&v, p + i, sizeof v);
        if (!out.empty()) out += ',';
        out += std::to_string(v);
      }
      return out;
    }
    case Kind::kPointer: {
      void* v;
      std::memcpy(&v, p, sizeof v);
      char text[32];
      std::snprintf(text, sizeof text, "%p", v);
      return text;
    }
    case Kind::kBytes: return Hex(p, f.size);
  }
  return "";
}

}  // namespace

std::vector<FieldChange> ChangedFields(const MQCD& before, const MQCD& after, std::size_t length) {
  if (length > sizeof(MQCD)) length = sizeof(MQCD);
  const auto* b = reinterpret_cast<const unsigned char*>(&before);
  const auto* a = reinterpret_cast<const unsigned char*>(&after);
  std::vector<FieldChange> changes;
  for (const FieldSpec& f : kMqcdFields) {
    if (f.offset + f.size > length) break;
    if (std::memcmp(b + f.offset, a + f.offset, f.size) == 0) continue;
    changes.push_back({f.name, ValueText(f, b), ValueText(f, a)});
  }
  return changes;
}

bool FieldText(const MQCD& cd, std::size_t length, const std::string& field, std::string* text) {
  if (length > sizeof(MQCD)) length = sizeof(MQCD);
  for (const FieldSpec& f : kMqcdFields) {
    if (field != f.name || f.offset + f.size > length) continue;
    *text = ValueText(f, reinterpret_cast<const unsigned char*>(&cd));
    return true;
  }
  return false;
}

std::string DecidingRuleKey(const AdmissionDecision& decision, MQLONG reason) {
  const AdmissionRule* rule = DecidingRule(decision);
  return rule != nullptr ? RuleKey(*rule, reason) : "";
}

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

std::string FieldValueText(const char* field, std::size_t n) {
  while (n > 0 && field[n - 1] == ' ') --n;
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(field[i]);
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

// Built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) on "\"" + std::string.
std::string Quoted(const std::string& s) {
  std::string quoted(1, '"');
  quoted += check::JsonEscape(s);
  quoted += '"';
  return quoted;
}

const char* ResponseName(MQLONG response) {
  switch (response) {
    case MQXCC_OK: return "MQXCC_OK";
    case MQXCC_SUPPRESS_FUNCTION: return "MQXCC_SUPPRESS_FUNCTION";
    case MQXCC_CLOSE_CHANNEL: return "MQXCC_CLOSE_CHANNEL";
    default: return "";
  }
}

std::string ResponseText(MQLONG response) {
  const char* name = ResponseName(response);
  return name[0] != '\0' ? std::string(name) : std::to_string(response);
}

void PrintJsonList(std::ostream& out, const std::vector<std::string>& items) {
  out << "[";
  for (std::size_t i = 0; i < items.size(); ++i) out << (i ? "," : "") << Quoted(items[i]);
  out << "]";
}

void PrintJson(const Report& r) {
  const Options& o = *r.opt;
  std::ostringstream out;
  out << "{\"status\":" << (r.defined() ? kDefined : kRefused)
      << ",\"module\":" << Quoted(r.module) << ",\"version\":" << Quoted(r.version)
      << ",\"config\":" << Quoted(r.config) << ",\"channel\":{\"type\":" << Quoted(r.kind->typeWord)
      << ",\"reason\":" << Quoted(ReasonName(r.reason))
      << ",\"name\":" << Quoted(o.channel) << ",\"conname\":" << Quoted(o.conname)
      << ",\"partner\":" << Quoted(o.partner) << ",\"qmgr\":" << Quoted(o.qmgr)
      << ",\"remote_user\":" << Quoted(o.remoteUser) << ",\"mca_user\":" << Quoted(o.mcaUser)
      << ",\"cd_version\":" << r.cdVersion << ",\"cxp_version\":" << r.cxpVersion << "}"
      << ",\"answer\":" << Quoted(r.defined() ? "defined" : "refused")
      << ",\"response\":" << Quoted(ResponseText(r.response)) << ",\"rule\":" << Quoted(r.rule)
      << ",\"feedback\":" << r.feedback;
  // Only under AuditOnly; every other answer carries no such member.
  if (r.wouldRefuse) out << ",\"would_refuse\":true";
  out << ",\"changes\":[";
  for (std::size_t i = 0; i < r.changes.size(); ++i) {
    const check::FieldChange& c = r.changes[i];
    out << (i ? "," : "") << "{\"field\":" << Quoted(c.field) << ",\"before\":" << Quoted(c.before)
        << ",\"after\":" << Quoted(c.after) << "}";
  }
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

namespace {

const char* RuleMeaning(const std::string& rule) {
  if (rule == "AllowIP") return "the connection name matches none of its patterns";
  if (rule == "BlockIP") return "the connection name matches the block list";
  if (rule == "RefusePartnerMismatch") {
    return "the partner matches none of the per-channel file's Partner patterns, or the file "
           "cannot be read";
  }
  if (rule == "NamingStandard") return "the channel name matches none of its patterns";
  return "automatic definition of this channel type is switched off";
}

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
    std::cout << "Rule:       " << r.rule << " (" << RuleMeaning(r.rule) << ")\n";
  }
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
