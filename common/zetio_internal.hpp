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
