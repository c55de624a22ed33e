// The logger: default settings, one line per ZetLogIt, a block of lines per ZetLogDump.
// Every line is formatted whole into one buffer and appended with a single write(2)
// on a descriptor opened for appending and closed again, so concurrent writers never
// interleave within a line and a line is with the kernel when the call returns.
#include "common/zetio.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "common/deliverable.hpp"
#include "common/fixed.hpp"
#include "common/zetcmn/text.hpp"
#include "common/zetio_internal.hpp"

namespace {

constexpr char kUnit[] = "common/zetio";

// Lines up to this size are formatted on the stack; a longer one gets one heap
// buffer of its exact size for the duration of the call.
constexpr std::size_t kStackLine = LOG_LINE_SIZE;

constexpr int kDumpWidth = 32;
constexpr std::size_t kDumpLineSize = FormatHexLineSize(kDumpWidth);  // 113 and NUL

// Appends formatted text to a fixed buffer, counting the full length even where the
// buffer is too small (the text is then cut, and always terminated). A caller checks
// len against cap once, at the end, to know whether the whole line fitted.
struct Appender {
  char* buf;
  std::size_t cap;     // > 0
  std::size_t len = 0; // length the whole text needs

  std::size_t VPrintf(const char* format, va_list ap) __attribute__((format(printf, 2, 0))) {
    std::size_t off = len < cap ? len : cap - 1;
    int n = std::vsnprintf(buf + off, cap - off, format, ap);
    if (n < 0) {  // an encoding error: the message is left out, the rest stands
      buf[off] = '\0';
      return 0;
    }
    len += static_cast<std::size_t>(n);
    return static_cast<std::size_t>(n);
  }

  void Spaces(std::size_t n) {
    if (len < cap - 1) {
      std::size_t room = cap - 1 - len;
      std::size_t put = n < room ? n : room;
      std::memset(buf + len, ' ', put);
      buf[len + put] = '\0';
    }
    len += n;
  }

  // A decimal number of at least minDigits digits, zero-padded, a minus sign in
  // front of them (as printf's "%.Nd" and "%.Nu" write it).
  std::size_t Decimal(bool negative, std::uint64_t magnitude, int minDigits) {
    char digits[24];
    int n = 0;
    do {
      digits[sizeof digits - 1 - n++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    while (n < minDigits && n < static_cast<int>(sizeof digits) - 1) {
      digits[sizeof digits - 1 - n++] = '0';
    }
    if (negative) digits[sizeof digits - 1 - n++] = '-';
    Bytes(digits + sizeof digits - n, static_cast<std::size_t>(n));
    return static_cast<std::size_t>(n);
  }

  std::size_t Int(long long v, int minDigits) {
    std::uint64_t magnitude = static_cast<std::uint64_t>(v);
    if (v < 0) magnitude = 0 - magnitude;
    return Decimal(v < 0, magnitude, minDigits);
  }

  std::size_t Text(const char* s, std::size_t n) {
    Bytes(s, n);
    return n;
  }
  std::size_t Text(const char* s) { return Text(s, std::strlen(s)); }

  void Char(char c) { Bytes(&c, 1); }

  void Bytes(const char* p, std::size_t n) {
    if (len < cap - 1) {
      std::size_t room = cap - 1 - len;
      std::size_t put = n < room ? n : room;
      std::memcpy(buf + len, p, put);
      buf[len + put] = '\0';
    }
    len += n;
  }

  bool Fits() const { return len < cap; }
};

using Stamp = LogStamp;

// Length of a fixed field's text, never read past its end even when it lacks a
// terminator.
template <std::size_t N>
int FieldLen(const char (&field)[N]) {
  return static_cast<int>(strnlen(field, N));
}

// The call's local time, "YYYY/MM/DD hh:mm:ss.mmm " as "%d/%02d/%02d
// %02d:%02d:%02d.%.3hu " would write it, without the cost of a formatted print.
void AppendTimestamp(Appender& a, const Stamp& st) {
  if (st.tm.tm_year >= 0 && st.tm.tm_year <= 9999 - 1900) {
    // The common case in one piece.
    char t[24];
    WriteLogDateTime(t, st, st.tm.tm_year + 1900, '/', ' ');
    t[23] = ' ';
    a.Bytes(t, sizeof t);
    return;
  }
  a.Int(st.tm.tm_year + 1900LL, 1);
  a.Char('/');
  a.Int(st.tm.tm_mon + 1, 2);
  a.Char('/');
  a.Int(st.tm.tm_mday, 2);
  a.Char(' ');
  a.Int(st.tm.tm_hour, 2);
  a.Char(':');
  a.Int(st.tm.tm_min, 2);
  a.Char(':');
  a.Int(st.tm.tm_sec, 2);
  a.Char('.');
  a.Int(st.ms, 3);
  a.Char(' ');
}

// "{ppppp:tt} " as "{%.5d:%.2u} " would write it; without ":tt" when the caller
// gave no thread.
void AppendProcessThread(Appender& a, const LogIniFileParms* parms) {
  a.Char('{');
  a.Int(parms->ProcessId, 5);
  if (!IsNoThreadId(parms->ThreadId)) {
    a.Char(':');
    a.Decimal(false, LogThreadNumber(parms->ThreadId), 2);
  }
  a.Text("} ", 2);
}

// The unit(line) column and the space after it: the unit's name without its
// directories, left-aligned and space-padded to ColumnWidth, never cut (as "%-*s"
// would pad it, a negative width counting as its magnitude).
void AppendUnitColumn(Appender& a, const char* unit, int line, long long width) {
  const char* slash = std::strrchr(unit, '/');
  const char* shortName = slash != nullptr ? slash + 1 : unit;
  std::size_t col = a.Text(shortName);
  col += a.Text("(", 1);
  col += a.Int(line, 1);
  col += a.Text(")", 1);
  if (width < 0) width = -width;
  if (static_cast<unsigned long long>(width) > col) {
    a.Spaces(static_cast<std::size_t>(width) - col);
  }
  a.Char(' ');
}

// The layout's prefix: the short layout below level 3000, the long one from 3000
// (with or without the thread number). Ends in the space before the message.
void AppendPrefix(Appender& a, const char* unit, int line, const char* label,
                  const LogIniFileParms* parms, const Stamp& st) {
  AppendTimestamp(a, st);
  const bool longLayout = parms->LogMode > LOG_VERBOSE;
  if (longLayout) AppendProcessThread(a, parms);
  a.Text(parms->ProductName, strnlen(parms->ProductName, sizeof parms->ProductName));
  a.Char(' ');
  a.Text(label);
  a.Char(' ');
  if (longLayout) AppendUnitColumn(a, unit, line, parms->ColumnWidth);
}

// The open log file, or standard output after announcing that the file failed.
// Standard output may be a pipe whose reader is gone: a write there must end in
// EPIPE, not in a SIGPIPE that would kill the host process.
class LogSink {
 public:
  explicit LogSink(const LogIniFileParms* parms) {
    int n = FieldLen(parms->LogFile);
    const char* path = kDeliverable.DefaultLogFile;
    char cut[sizeof parms->LogFile];
    if (n == static_cast<int>(sizeof parms->LogFile)) {  // unterminated: use what fits
      CopyText(cut, std::string_view(parms->LogFile, sizeof parms->LogFile));
      path = cut;
    } else if (n > 0) {
      path = parms->LogFile;
    }
    // Read and write, as an "a+" stream opens it: on a named pipe the open then
    // neither waits for a reader nor leaves a write to raise SIGPIPE.
    do {
      fd_ = open(path, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ >= 0) return;

    // The fallback is remembered by a flag: with descriptor 1 closed, the open above
    // may itself return 1, and that descriptor is ours to close.
    fd_ = STDOUT_FILENO;
    toStdout_ = true;
    // What the program has already buffered for standard output comes first.
    std::fflush(stdout);
    BlockSigpipe();
    char msg[sizeof parms->LogFile + 64];
    int m = std::snprintf(msg, sizeof msg, "Failed to open the log file. LogFile='%.*s'\n", n,
                          parms->LogFile);
    if (m > 0) {
      std::size_t mlen = static_cast<std::size_t>(m);
      if (mlen >= sizeof msg) mlen = sizeof msg - 1;
      if (parms->LogFormat == LOG_FORMAT_JSON) {
        WriteJsonNotice(parms, std::string_view(msg, msg[mlen - 1] == '\n' ? mlen - 1 : mlen));
      } else {
        Write(msg, mlen);
      }
    }
  }

  ~LogSink() {
    if (toStdout_) {
      RestoreSigpipe();
    } else {
      close(fd_);
    }
  }

  LogSink(const LogSink&) = delete;
  LogSink& operator=(const LogSink&) = delete;

  // A failed write is given up silently: the logger never fails its caller.
  void Write(const char* p, std::size_t n) { WriteAll(fd_, p, n); }

 private:
  // The failure notice as a record of its own, for a JSON log.
  void WriteJsonNotice(const LogIniFileParms* parms, std::string_view notice) {
    char line[JSON_RECORD_MIN_SIZE];
    Write(line, FormatJsonRecord(line, sizeof line, kUnit, __LINE__, LABEL_ERROR, parms,
                                 TakeLogStamp(), notice, false, nullptr, 0));
  }

  // sigprocmask, not pthread_sigmask: on Linux it changes the calling thread's mask
  // alone, as pthread_sigmask does, and glibc has had it under the same version
  // from the start (pthread_sigmask's binding in the C library is 2.32's).
  void BlockSigpipe() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    blocked_ = sigprocmask(SIG_BLOCK, &pipe, &saved_) == 0;
    if (!blocked_) return;
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
  }

  // Discards a SIGPIPE our writes raised (but not one that was pending before).
  void RestoreSigpipe() {
    if (!blocked_) return;
    if (!wasPending_) {
      sigset_t pending;
      sigemptyset(&pending);
      sigpending(&pending);
      if (sigismember(&pending, SIGPIPE) == 1) {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        timespec zero{};
        while (sigtimedwait(&pipe, nullptr, &zero) < 0 && errno == EINTR) {
        }
      }
    }
    sigprocmask(SIG_SETMASK, &saved_, nullptr);
  }

  int fd_ = -1;
  bool toStdout_ = false;  // writing to standard output, which is never closed
  bool blocked_ = false;
  bool wasPending_ = false;
  sigset_t saved_;  // valid while blocked_
};

// A line that did not fit and could not get a heap buffer goes out cut; it still
// ends with the line feed it was meant to have, so the next line starts cleanly.
void EndCutLine(char* buf, std::size_t cap, bool hadNewline) {
  if (hadNewline && cap >= 2) buf[cap - 2] = '\n';
}

}  // namespace

void SetDefaultLogIniFileParms(LogIniFileParms* parms, int level, int width) {
  parms->LogMode = level;
  parms->ColumnWidth = width;
  parms->ProcessId = static_cast<std::int32_t>(getpid());
  parms->ThreadId = pthread_self();
  CopyText(parms->LogFile, kDeliverable.DefaultLogFile);
  CopyText(parms->ProductName, kDeliverable.ProductName);
  parms->RotateLogDaily = 'Y';
  parms->BackupLogFileCount = 9;
  parms->LogFormat = LOG_FORMAT_TEXT;
}

namespace {

// One record in the JSON format: the message formatted on the stack (cut to it),
// then the object around it; never allocates.
// (Not inlined, so that a text line never carries this call's two buffers.)
void LogJsonV(const char* unit, int line, const char* label, const LogIniFileParms* parms,
              const LogMember* members, std::size_t count, const char* format, va_list ap)
    __attribute__((format(printf, 7, 0), noinline));
void LogJsonV(const char* unit, int line, const char* label, const LogIniFileParms* parms,
              const LogMember* members, std::size_t count, const char* format, va_list ap) {
  const Stamp st = TakeLogStamp();
  char message[kStackLine];
  const int n = std::vsnprintf(message, sizeof message, format, ap);
  std::size_t mlen = n < 0 ? 0 : static_cast<std::size_t>(n);
  const bool cut = mlen >= sizeof message;
  if (cut) mlen = sizeof message - 1;
  if (mlen > 0 && message[mlen - 1] == '\n') --mlen;
  char out[kStackLine];
  const std::size_t len = FormatJsonRecord(out, sizeof out, unit, line, label, parms, st,
                                           std::string_view(message, mlen), cut, members, count);
  LogSink sink(parms);
  sink.Write(out, len);
}

// One line in the text format.
void LogTextV(const char* unit, int line, const char* label, const LogIniFileParms* parms,
              const char* format, va_list ap) __attribute__((format(printf, 5, 0), noinline));
void LogTextV(const char* unit, int line, const char* label, const LogIniFileParms* parms,
              const char* format, va_list ap) {
  const Stamp st = TakeLogStamp();
  char stack[kStackLine];
  Appender a{stack, sizeof stack};
  AppendPrefix(a, unit, line, label, parms, st);
  va_list again;
  va_copy(again, ap);
  a.VPrintf(format, ap);

  char* heap = nullptr;
  const char* out = stack;
  std::size_t outLen = a.len;
  if (!a.Fits()) {
    heap = static_cast<char*>(std::malloc(a.len + 1));
    if (heap != nullptr) {
      Appender h{heap, a.len + 1};
      AppendPrefix(h, unit, line, label, parms, st);
      h.VPrintf(format, again);
      out = heap;
      outLen = h.len < h.cap ? h.len : h.cap - 1;
    } else {
      std::size_t flen = std::strlen(format);
      EndCutLine(stack, sizeof stack, flen > 0 && format[flen - 1] == '\n');
      outLen = sizeof stack - 1;
    }
  }
  va_end(again);

  {
    LogSink sink(parms);
    sink.Write(out, outLen);
  }
  std::free(heap);
}

}  // namespace

void ZetLogIt(const char* unit, int line, const char* label, const LogIniFileParms* parms,
              const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  if (parms->LogFormat == LOG_FORMAT_JSON) {
    LogJsonV(unit, line, label, parms, nullptr, 0, format, ap);
  } else {
    LogTextV(unit, line, label, parms, format, ap);
  }
  va_end(ap);
}

void ZetLogRecord(const char* unit, int line, const char* label, const LogIniFileParms* parms,
                  const LogMember* members, std::size_t count, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  if (parms->LogFormat == LOG_FORMAT_JSON) {
    LogJsonV(unit, line, label, parms, members, count, format, ap);
  } else {
    LogTextV(unit, line, label, parms, format, ap);
  }
  va_end(ap);
}

void ZetLogDump(const char* unit, int line, const char* label, const LogIniFileParms* parms,
                const char* title, const unsigned char* data, int length) {
  const Stamp st = TakeLogStamp();
  if (parms->LogFormat == LOG_FORMAT_JSON) {
    char out[kStackLine];
    std::string_view shown(title);
    if (!shown.empty() && shown.back() == '\n') shown.remove_suffix(1);
    LogSink sink(parms);
    sink.Write(out, FormatJsonRecord(out, sizeof out, unit, line, label, parms, st, shown, false,
                                     nullptr, 0));
    for (int offset = 0; offset < length;) {
      const int count = length - offset < kDumpWidth ? length - offset : kDumpWidth;
      char hex[kDumpLineSize];
      FormatHex(hex, data + offset, count, offset, kDumpWidth);
      sink.Write(out, FormatJsonRecord(out, sizeof out, unit, line, label, parms, st, hex, false,
                                       nullptr, 0));
      offset += count;
    }
    return;
  }
  // The working buffer holds the prefix once, followed by whatever goes behind it:
  // the title, then each dump line in turn.
  char stack[kStackLine];
  char* buf = stack;
  std::size_t cap = sizeof stack;
  Appender a{buf, cap};
  AppendPrefix(a, unit, line, label, parms, st);
  std::size_t tlen = std::strlen(title);
  std::size_t need = a.len + (tlen > kDumpLineSize ? tlen : kDumpLineSize) + 1;
  char* heap = nullptr;
  if (need > cap) {
    heap = static_cast<char*>(std::malloc(need));
    if (heap != nullptr) {
      buf = heap;
      cap = need;
      Appender h{buf, cap};
      AppendPrefix(h, unit, line, label, parms, st);
      a = h;
    }
  }
  // Without a large enough buffer the prefix and title are cut so that a dump line
  // (113 characters, then its NUL that becomes the line feed) still fits behind it.
  std::size_t plen = a.len < cap - kDumpLineSize ? a.len : cap - kDumpLineSize;

  {
    LogSink sink(parms);
    std::size_t tput = tlen < cap - 1 - plen ? tlen : cap - 1 - plen;
    std::memcpy(buf + plen, title, tput);
    if (tput < tlen) EndCutLine(buf, plen + tput + 1, title[tlen - 1] == '\n');
    sink.Write(buf, plen + tput);

    for (int offset = 0; offset < length;) {
      int count = length - offset < kDumpWidth ? length - offset : kDumpWidth;
      FormatHex(buf + plen, data + offset, count, offset, kDumpWidth);
      std::size_t hlen = std::strlen(buf + plen);
      buf[plen + hlen] = '\n';
      sink.Write(buf, plen + hlen + 1);
      offset += count;  // never past length, so never overflows
    }
  }
  std::free(heap);
}
