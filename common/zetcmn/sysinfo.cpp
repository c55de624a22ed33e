#include "common/zetcmn/sysinfo.hpp"

#include <pwd.h>
#include <sys/select.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "common/deliverable.hpp"
#include "common/zetcmn/strings.hpp"
#include "common/zetcmn/text.hpp"
#include "common/zetio.hpp"

extern "C" {
extern char** environ;
}

namespace {

constexpr char kUnit[] = "common/zetcmn";

// Longest directory taken from the environment; the output also holds the slash
// that may be appended and the terminator.
constexpr std::size_t kEnvPathMax = ENV_PATH_SIZE - 2;
// Room for "<name>_<suffix>" when looking up a qualified variable.
constexpr std::size_t kQualifiedNameSize = 256;
// Stack room for the password database entry of the effective user.
constexpr std::size_t kPasswdBufferSize = 4096;

// Copies at most kEnvPathMax characters of value into out and terminates it.
void CopyEnvPath(char* out, const char* value) {
  std::size_t n = value != nullptr ? strnlen(value, kEnvPathMax) : 0;
  if (n > 0) std::memcpy(out, value, n);
  out[n] = '\0';
}

// The common tail of the two directory lookups: the value found (null: unset), or
// the default, ended with '/' unless empty.
void FillEnvPath(char* out, const char* value, const char* defaultDir) {
  if (value != nullptr) {
    CopyEnvPath(out, value);
    RemoveTrailingBlanks(out);
  } else {
    CopyEnvPath(out, defaultDir);
  }
  AddTrailingSlashToPath(out);
}

const char* Lookup(const char* name) { return name != nullptr ? std::getenv(name) : nullptr; }

// Where word (given in upper case) first occurs in text at or after from, text's
// ASCII letters compared without case; npos when it does not.
std::size_t FindNoCase(std::string_view text, std::string_view word, std::size_t from = 0) {
  for (std::size_t i = from; i + word.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < word.size() && AsciiUpper(text[i + k]) == word[k]) ++k;
    if (k == word.size()) return i;
  }
  return std::string_view::npos;
}

bool ContainsNoCase(std::string_view text, std::string_view word) {
  return FindNoCase(text, word) != std::string_view::npos;
}

bool EndsWithNoCase(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  std::string_view tail(text.data() + (text.size() - word.size()), word.size());
  return ContainsNoCase(tail, word);
}

// What the environment dump writes in place of a secret.
constexpr char kMasked[] = "********";

// Keys whose value part is masked wherever they stand inside a value, such as the
// password of a database URL ("...;password=x;"), an OAuth client's secret or
// token, or an authorization header ("Bearer x").
constexpr std::string_view kSecretValueKeys[] = {"PASSWORD=", "PASSWD=", "PWD=", "CLIENT_SECRET=",
                                                 "TOKEN=", "BEARER "};

// A byte that ends the value part of a key inside a value.
constexpr bool EndsSecretValue(char c) {
  return c == ';' || c == '&' || c == ',' || c == ' ' || c == '\t' || c == '"' || c == '\'';
}

// A part of a value to mask: [start, end); start is npos for none.
struct SecretSpan {
  std::size_t start = std::string_view::npos;
  std::size_t end = std::string_view::npos;
};

// The password of the first URL at or after from whose authority holds a user and a
// password ("scheme://user:password@host"): the bytes between the user's ':' and
// the last '@' of the authority, which ends at '/', '?', '#' or a byte that ends a
// value part.
SecretSpan NextUrlPassword(std::string_view text, std::size_t from) {
  for (std::size_t at = text.find("://", from); at != std::string_view::npos;
       at = text.find("://", at + 3)) {
    const std::size_t authority = at + 3;
    std::size_t end = authority;
    while (end < text.size() && text[end] != '/' && text[end] != '?' && text[end] != '#' &&
           !EndsSecretValue(text[end])) {
      ++end;
    }
    // (No substr: its range check would pull the C++ runtime into the module.)
    const std::string_view auth(text.data() + authority, end - authority);
    const std::size_t atSign = auth.rfind('@');
    if (atSign == std::string_view::npos) continue;
    const std::size_t colon = std::string_view(auth.data(), atSign).find(':');
    if (colon == std::string_view::npos) continue;
    return {authority + colon + 1, authority + atSign};
  }
  return {};
}

// The first secret part of text at or after from: a value part after a key of
// kSecretValueKeys (up to a byte that ends it), or a URL's password.
SecretSpan NextSecretSpan(std::string_view text, std::size_t from) {
  SecretSpan best = NextUrlPassword(text, from);
  for (std::string_view key : kSecretValueKeys) {
    const std::size_t at = FindNoCase(text, key, from);
    if (at == std::string_view::npos || at + key.size() >= best.start) continue;
    std::size_t end = at + key.size();
    while (end < text.size() && !EndsSecretValue(text[end])) ++end;
    best = {at + key.size(), end};
  }
  return best;
}

// Room for an environment entry whose value parts are masked; a longer one is cut
// (and says so), so nothing after the cut is shown.
constexpr std::size_t kMaskedEntrySize = 2048;

// entry with each secret part (NextSecretSpan) from valueStart on masked, into out;
// a result that does not fit ends with "...". False when the value holds none.
bool MaskSecretValues(std::string_view entry, std::size_t valueStart,
                      char (&out)[kMaskedEntrySize]) {
  SecretSpan span = NextSecretSpan(entry, valueStart);
  if (span.start == std::string_view::npos) return false;
  std::size_t n = 0;
  bool cut = false;
  auto append = [&](std::string_view piece) {
    if (cut) return;
    constexpr std::string_view kCut = "...";
    const std::size_t room = sizeof out - 1 - n;
    if (piece.size() > room) {
      // As much as leaves room for the marker, then the marker.
      cut = true;
      const std::size_t keep = room > kCut.size() ? room - kCut.size() : 0;
      std::memcpy(out + n, piece.data(), keep);
      n = std::min(n + keep, sizeof out - 1 - kCut.size());
      std::memcpy(out + n, kCut.data(), kCut.size());
      n += kCut.size();
      return;
    }
    std::memcpy(out + n, piece.data(), piece.size());
    n += piece.size();
  };
  std::size_t from = 0;
  while (span.start != std::string_view::npos) {
    append(std::string_view(entry.data() + from, span.start - from));
    append(kMasked);
    from = span.end;
    span = NextSecretSpan(entry, from);
  }
  append(std::string_view(entry.data() + from, entry.size() - from));
  out[n] = '\0';
  return true;
}

struct CodeName {
  char code;
  const char* name;
};

constexpr CodeName kPlatforms[] = {
    {'A', "AIX"},   {'H', "HPUX"},    {'I', "IBM i"},  {'L', "Linux"}, {'M', "macOS"},
    {'S', "Solaris"}, {'T', "Tandem"}, {'W', "Windows"}, {'Z', "z/OS"},
};

constexpr CodeName kApplicationTypes[] = {
    {'N', "Native"},
    {'J', "Java"},
    {'D', "DotNet"},
};

// The name of code in table, or the code itself as a one-character text in buffer.
template <std::size_t N>
const char* DecodeCode(const CodeName (&table)[N], char code, char* buffer) {
  for (const CodeName& row : table) {
    if (row.code == code) return row.name;
  }
  buffer[0] = code;
  buffer[1] = '\0';
  return buffer;
}

}  // namespace

void GetHostName(char* out, const LogIniFileParms* parms) {
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "GetHostName()\n");
  char host[HOST_NAME_SIZE] = {};
  if (gethostname(host, HOST_NAME_SIZE - 1) != 0) {
    int err = errno;
    char text[256];
    LOG_IF(parms, LOG_ERROR, LABEL_ERROR, "Error with gethostname() : errno=%d : %s\n", err,
           ErrorText(err, text));
    return;
  }
  host[HOST_NAME_SIZE - 1] = '\0';
  RemoveTrailingBlanks(host);
  std::size_t n = 0;
  for (; n < HOST_NAME_SIZE - 1 && host[n] != '\0'; ++n) out[n] = AsciiLower(host[n]);
  out[n] = '\0';
  LOG_IF(parms, LOG_VERBOSE, LABEL_INFO, "%s hostname = '%s'\n", kDeliverable.PlatformLabel, out);
}

void GetSystemUserID(char* out, const LogIniFileParms* parms) {
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "GetSystemUserID()\n");
  // The effective user's name from the password database, into this stack buffer;
  // an unknown user, or an entry larger than the buffer, gives an empty name.
  char buffer[kPasswdBufferSize];
  std::size_t size = sizeof buffer;
  struct passwd entry = {};
  struct passwd* found = nullptr;
  const char* raw = "";
  if (getpwuid_r(geteuid(), &entry, buffer, size, &found) == 0 && found != nullptr &&
      found->pw_name != nullptr) {
    raw = found->pw_name;
  }
  LOG_IF(parms, LOG_VERBOSE, LABEL_INFO, "UserIDFromSystem=%s\n", raw);
  if (raw[0] == '\0') {
    std::memcpy(out, "MQM", sizeof "MQM");
  } else {
    std::size_t n = 0;
    for (; n < USER_ID_SIZE - 1 && raw[n] != '\0'; ++n) out[n] = AsciiUpper(raw[n]);
    out[n] = '\0';
  }
  LOG_IF(parms, LOG_VERBOSE, LABEL_INFO, "Using SystemUserID of %s\n", out);
}

void GetCurrentDay(char* out, const LogIniFileParms* parms) {
  std::time_t now = std::time(nullptr);
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "GetCurrentDay()\n");
  struct tm local = {};
  if (localtime_r(&now, &local) == nullptr || std::strftime(out, DAY_SIZE, "%d", &local) == 0) {
    out[0] = '\0';
  }
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "GetCurrentDay(): Today: %s\n", out);
}

void GetPathEnvVariable(char* out, const char* defaultDir, const char* name,
                        const LogIniFileParms* parms) {
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "GetPathEnvVariable()\n");
  FillEnvPath(out, Lookup(name), defaultDir);
}

void GetHomeEnvVariable(char* out, const char* defaultDir, const char* name, const char* suffix,
                        const LogIniFileParms* parms) {
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "GetHomeEnvVariable()\n");
  char qualified[kQualifiedNameSize];
  std::snprintf(qualified, sizeof qualified, "%s_%s", name != nullptr ? name : "",
                suffix != nullptr ? suffix : "");
  const char* value = std::getenv(qualified);
  if (value == nullptr) value = Lookup(name);
  FillEnvPath(out, value, defaultDir);
}

bool IsSecretVariableName(const char* name, int length) {
  if (name == nullptr || length <= 0) return false;
  std::string_view n(name, static_cast<std::size_t>(length));
  // The shell's working directories hold no secret, whatever their name holds.
  if (EqualsNoCase(n, "PWD") || EqualsNoCase(n, "OLDPWD")) return false;
  // Any name holding one of these words, in any case ("PASS" covers PASSWORD,
  // PASSWD, PASSPHRASE and MQ_PASS; "PWD" covers KEYPWD; "PIN" MQ_KEYSTORE_PIN;
  // "CRED" CREDENTIALS and AWS_CRED; "AUTH" AUTH_HEADER and OAUTH_...), or
  // ending in one of the suffixes below.
  constexpr std::string_view kWords[] = {"PASS",   "PIN",    "PWD",     "SECRET",
                                         "TOKEN",  "CRED",   "APIKEY",  "API_KEY",
                                         "AUTH",   "PRIVATE_KEY"};
  constexpr std::string_view kEndings[] = {"_PW", "_KEY"};
  for (std::string_view word : kWords) {
    if (ContainsNoCase(n, word)) return true;
  }
  for (std::string_view ending : kEndings) {
    if (EndsWithNoCase(n, ending)) return true;
  }
  return false;
}

void DumpEnvironmentVariables(const LogIniFileParms* parms) {
  if (parms->LogMode <= LOG_DEBUG) return;
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "----- Environment Variables -----\n");
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const char* text = *entry;
    const char* eq = std::strchr(text, '=');
    char masked[kMaskedEntrySize];
    // The name is bounded by '='; an entry without one is written as it is.
    if (eq != nullptr && IsSecretVariableName(text, static_cast<int>(eq - text))) {
      LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "%.*s=%s\n", static_cast<int>(eq - text), text,
             kMasked);
    } else if (eq != nullptr &&
               MaskSecretValues(text, static_cast<std::size_t>(eq - text) + 1, masked)) {
      LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "%s\n", masked);
    } else {
      LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "%s\n", text);
    }
  }
}

const char* GetPlatformName(char code, char* buffer) {
  return DecodeCode(kPlatforms, code, buffer);
}

const char* GetApplicationType(char code, char* buffer) {
  return DecodeCode(kApplicationTypes, code, buffer);
}

int MilliSecondSleep(unsigned int milliseconds) {
  std::uint32_t micro = static_cast<std::uint32_t>(milliseconds) * 1000u;
  return usleep(static_cast<useconds_t>(micro));
}

int nodoff(int milliseconds) {
  // The product is taken modulo 2^32 as a signed 32-bit value; a negative one makes
  // select fail with EINVAL, which is returned as it is.
  std::int32_t micro = static_cast<std::int32_t>(static_cast<std::int64_t>(milliseconds) * 1000);
  struct timeval timeout = {};
  timeout.tv_sec = micro / 1000000;
  timeout.tv_usec = micro % 1000000;
  return select(0, nullptr, nullptr, nullptr, &timeout);
}
