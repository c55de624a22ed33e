// The JSON format of a log line: one object per line, built in the caller's fixed
// buffer. Every string is escaped whole-piece (an escape or a character is never
// split), and room for closing the object is held back from the start, so a value
// that does not fit is cut and the line stays one valid object.
#include "common/zetio.hpp"

#include <unistd.h>

#include <cstring>

#include "common/zetcmn/json.hpp"
#include "common/zetio_internal.hpp"

namespace {

constexpr std::string_view kTruncated = ",\"truncated\":true";
constexpr std::string_view kCutMarker = "...";
// Nested objects a record may open.
constexpr int kMaxDepth = 4;
// Held back for the end: the truncation member, the closers and the line feed.
constexpr std::size_t kTail = kTruncated.size() + kMaxDepth + 2;
// Kept free for the message while the other members are written.
constexpr std::size_t kMessageRoom = 1024;
static_assert(JSON_RECORD_MIN_SIZE > kTail + kMessageRoom + 2048);

class JsonOut {
 public:
  JsonOut(char* buf, std::size_t cap) : buf_(buf), limit_(cap - 1 - kTail) {}

  // A member of a string value, cut to fit within the limit less reserve; left out
  // (false) when not even its name and a cut value fit.
  bool Text(const char* name, std::string_view value, std::size_t reserve) {
    const std::size_t limit = Limit(reserve);
    const std::size_t head = HeadSize(name);
    if (len_ + head + 2 + kCutMarker.size() > limit) return Skip();
    PutHead(name);
    Put("\"");
    // Where the value is cut if it does not fit: the last position after a whole
    // piece that leaves room for the marker and the closing quote.
    const std::size_t lastCut = limit - kCutMarker.size() - 1;
    std::size_t cutAt = len_;
    while (!value.empty()) {
      // A run of bytes that stand for themselves goes in at once.
      std::size_t run = 0;
      while (run < value.size() && IsPlain(static_cast<unsigned char>(value[run]))) ++run;
      if (run > 0) {
        const std::size_t start = len_;
        if (start + run + 1 > limit) {
          // Cut inside the run, where every position is between two pieces.
          const std::size_t at = lastCut >= start ? lastCut : cutAt;
          if (at > start) std::memcpy(buf_ + start, value.data(), at - start);
          len_ = at;
          return CutHere();
        }
        Put(std::string_view(value.data(), run));
        const std::size_t candidate = len_ < lastCut ? len_ : lastCut;
        if (candidate >= start) cutAt = candidate;
        value.remove_prefix(run);
        continue;
      }
      char piece[JSON_PIECE_MAX];
      std::size_t n = 0;
      const std::size_t used = JsonEscapePiece(value, piece, &n);
      if (len_ + n + 1 > limit) {
        len_ = cutAt;
        return CutHere();
      }
      Put(std::string_view(piece, n));
      if (len_ <= lastCut) cutAt = len_;
      value.remove_prefix(used);
    }
    Put("\"");
    return true;
  }

  bool Number(const char* name, long long value, std::size_t reserve) {
    char digits[24];
    std::size_t at = sizeof digits;
    unsigned long long magnitude =
        value < 0 ? 0 - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
      digits[--at] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[--at] = '-';
    return Raw(name, std::string_view(digits + at, sizeof digits - at), reserve);
  }

  // A member whose value is written as it is (a number, true, false, null).
  bool Raw(const char* name, std::string_view value, std::size_t reserve) {
    if (len_ + HeadSize(name) + value.size() > Limit(reserve)) return Skip();
    PutHead(name);
    Put(value);
    return true;
  }

  bool Open(const char* name, std::size_t reserve) {
    if (depth_ + 1 >= kMaxDepth || len_ + HeadSize(name) + 1 > Limit(reserve)) return Skip();
    PutHead(name);
    Put("{");
    first_[++depth_] = true;
    return true;
  }

  // Closes the innermost object (into the room held back for it).
  void Close() {
    if (depth_ == 0) return;
    Put("}");
    --depth_;
  }

  void CloseAll() {
    while (depth_ > 0) Close();
  }

  // Ends the record: closes what is open, says whether anything was cut, and
  // terminates the line. Returns its length.
  std::size_t Finish() {
    CloseAll();
    if (truncated_) Put(kTruncated);
    Put("}\n");
    buf_[len_] = '\0';
    return len_;
  }

  void Begin() {
    Put("{");
    first_[0] = true;
  }
  void MarkTruncated() { truncated_ = true; }

 private:
  // A byte a JSON string holds as it is.
  static constexpr bool IsPlain(unsigned char c) {
    return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
  }
  // Ends a value that did not fit: the marker and the closing quote.
  bool CutHere() {
    Put(kCutMarker);
    Put("\"");
    truncated_ = true;
    return true;
  }
  std::size_t Limit(std::size_t reserve) const {
    return reserve < limit_ ? limit_ - reserve : 0;
  }
  static std::size_t HeadSize(const char* name) { return 1 + 1 + std::strlen(name) + 2; }
  void PutHead(const char* name) {
    if (!first_[depth_]) Put(",");
    first_[depth_] = false;
    Put("\"");
    Put(name);
    Put("\":");
  }
  void Put(std::string_view s) {
    std::memcpy(buf_ + len_, s.data(), s.size());
    len_ += s.size();
  }
  bool Skip() {
    truncated_ = true;
    return false;
  }

  char* buf_;
  std::size_t limit_;  // the end of the members' room; the tail lies beyond it
  std::size_t len_ = 0;
  int depth_ = 0;
  bool first_[kMaxDepth] = {};
  bool truncated_ = false;
};

const char* LevelName(const char* label) {
  if (std::strcmp(label, LABEL_ERROR) == 0) return "error";
  if (std::strcmp(label, LABEL_WARNING) == 0) return "warning";
  return "info";
}

// "YYYY-MM-DDThh:mm:ss.mmm+hh:mm" of the stamp (a year outside 0 to 9999 as "0000").
std::size_t FormatTime(const LogStamp& st, char (&out)[48]) {
  auto two = [&out](std::size_t at, int v) {
    out[at] = static_cast<char>('0' + v / 10 % 10);
    out[at + 1] = static_cast<char>('0' + v % 10);
  };
  const int year = st.tm.tm_year + 1900;
  WriteLogDateTime(out, st, year >= 0 && year <= 9999 ? year : 0, '-', 'T');
  const long offset = LogUtcOffset(st);
  const long magnitude = offset < 0 ? -offset : offset;
  out[23] = offset < 0 ? '-' : '+';
  two(24, static_cast<int>(magnitude / 3600 % 100));
  out[26] = ':';
  two(27, static_cast<int>(magnitude / 60 % 60));
  return 29;
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2 ? 1 : 0;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

long long SecondsOf(const std::tm& tm) {
  return DaysFromCivil(tm.tm_year + 1900LL, static_cast<unsigned>(tm.tm_mon + 1),
                       static_cast<unsigned>(tm.tm_mday)) * 86400LL +
         tm.tm_hour * 3600LL + tm.tm_min * 60LL + tm.tm_sec;
}

}  // namespace

LogStamp TakeLogStamp() {
  LogStamp s{};
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  s.ms = static_cast<unsigned short>(ts.tv_nsec / 1000000);
  s.seconds = ts.tv_sec;
  if (localtime_r(&s.seconds, &s.tm) == nullptr) s.tm = std::tm{};
  return s;
}

long LogUtcOffset(const LogStamp& stamp) {
  // The difference of the two calendars' readings of the same second.
  std::tm utc{};
  if (gmtime_r(&stamp.seconds, &utc) == nullptr) return 0;
  return static_cast<long>(SecondsOf(stamp.tm) - SecondsOf(utc));
}

std::size_t FormatJsonRecord(char* buf, std::size_t cap, const char* unit, int line,
                             const char* label, const LogIniFileParms* parms,
                             const LogStamp& stamp, std::string_view message, bool messageCut,
                             const LogMember* members, std::size_t count) {
  JsonOut out(buf, cap);
  out.Begin();
  char time[48];
  out.Text("time", std::string_view(time, FormatTime(stamp, time)), kMessageRoom);
  char host[256];
  if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  host[sizeof host - 1] = '\0';
  out.Text("host", host, kMessageRoom);
  out.Number("pid", parms->ProcessId, kMessageRoom);
  if (IsNoThreadId(parms->ThreadId)) {
    out.Raw("tid", "null", kMessageRoom);
  } else {
    out.Number("tid", LogThreadNumber(parms->ThreadId), kMessageRoom);
  }
  out.Text("level", LevelName(label), kMessageRoom);
  out.Text("unit", unit, kMessageRoom);
  out.Number("line", line, kMessageRoom);
  out.Text("product",
           std::string_view(parms->ProductName, strnlen(parms->ProductName, sizeof parms->ProductName)),
           kMessageRoom);

  for (std::size_t i = 0; i < count; ++i) {
    const LogMember& m = members[i];
    switch (m.kind) {
      case LOG_MEMBER_TEXT: out.Text(m.name, m.text, kMessageRoom); break;
      case LOG_MEMBER_NUMBER: out.Number(m.name, m.number, kMessageRoom); break;
      case LOG_MEMBER_BOOL: out.Raw(m.name, m.number != 0 ? "true" : "false", kMessageRoom); break;
      case LOG_MEMBER_END: out.Close(); break;
      case LOG_MEMBER_OBJECT:
        if (!out.Open(m.name, kMessageRoom)) {
          // Left out whole, with everything up to its end.
          int depth = 1;
          while (depth > 0 && ++i < count) {
            if (members[i].kind == LOG_MEMBER_OBJECT) ++depth;
            if (members[i].kind == LOG_MEMBER_END) --depth;
          }
        }
        break;
    }
  }
  out.CloseAll();
  out.Text("message", message, 0);
  if (messageCut) out.MarkTruncated();
  return out.Finish();
}
