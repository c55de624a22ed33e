// Shared by the logger's source files (zetio.cpp, zetio_json.cpp); not part of the
// library's interface.
#pragma once

#include <cstddef>
#include <ctime>
#include <string_view>

#include "common/zetio.hpp"

// The local time of one call, taken once.
struct LogStamp {
  std::tm tm;
  unsigned short ms;
  std::time_t seconds;  // since the epoch
};
LogStamp TakeLogStamp();
// The stamp's offset from UTC in seconds east, as every POSIX system can tell it.
long LogUtcOffset(const LogStamp& stamp);

// Writes the 23 characters "YYYY<d>MM<d>DD<m>hh:mm:ss.mmm" of the stamp into out,
// with year as given (REQUIRES: 0 to 9999): the text format's date and time with
// d '/' and m ' ', the JSON format's with '-' and 'T'. No terminator.
inline void WriteLogDateTime(char* out, const LogStamp& st, int year, char d, char m) {
  auto two = [out](int at, int v) {
    out[at] = static_cast<char>('0' + v / 10 % 10);
    out[at + 1] = static_cast<char>('0' + v % 10);
  };
  two(0, year / 100);
  two(2, year % 100);
  out[4] = d;
  two(5, st.tm.tm_mon + 1);
  out[7] = d;
  two(8, st.tm.tm_mday);
  out[10] = m;
  two(11, st.tm.tm_hour);
  out[13] = ':';
  two(14, st.tm.tm_min);
  out[16] = ':';
  two(17, st.tm.tm_sec);
  out[19] = '.';
  out[20] = static_cast<char>('0' + st.ms / 100 % 10);
  two(21, st.ms % 100);
}

// The room FormatJsonRecord needs at the least: every member it always writes, a
// long host name and unit included, with room left for a message.
inline constexpr std::size_t JSON_RECORD_MIN_SIZE = 4096;

// Formats one JSON record (see ZetLogRecord) into buf[0 .. cap), its line feed
// included, terminated; returns its length, below cap. messageCut says that message
// is already cut (the record then says "truncated"). REQUIRES: cap at least
// JSON_RECORD_MIN_SIZE.
std::size_t FormatJsonRecord(char* buf, std::size_t cap, const char* unit, int line,
                             const char* label, const LogIniFileParms* parms,
                             const LogStamp& stamp, std::string_view message, bool messageCut,
                             const LogMember* members, std::size_t count);
