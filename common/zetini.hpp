// common/zetini: loading an INI-style configuration file into memory (its kept
// lines back to back, with an index of its section headers) and looking keys up in
// it, in the whole file or in one section. Every lookup also works on a handle without a loaded copy by reading the
// named file directly, with the same answer. Lookups never fail: they fall back to
// their default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string_view>

#include "common/zetio.hpp"

// One kept line of up to MYFILE_MAX_RECLEN characters (what a file control block's
// record holds), terminated.
inline constexpr int INI_SLOT_SIZE = MYFILE_DATA_SIZE;
static_assert(INI_SLOT_SIZE == sizeof(MyFile::data));
inline constexpr int INI_OK = 0;
inline constexpr int INI_FAILED = 8;

// Longest file name a file control block holds (its name field less the terminator).
// A longer name is refused, never cut: a cut name could open a different file.
inline constexpr int INI_MAX_FILE_NAME = MYFILE_MAX_NAME;
static_assert(INI_MAX_FILE_NAME + 1 == sizeof(MyFile::filename));
// Longest section name whose header text "[name]" fits the 2048-byte header buffer.
// A scoped lookup with a longer name gives its default.
inline constexpr int INI_HEADER_SIZE = 2048;
inline constexpr int INI_MAX_SECTION_NAME = INI_HEADER_SIZE - 3;

// Most kept lines a load accepts. A file with more is refused (result 8) and its
// lookups read the file directly. A file whose copy would pass the 32-bit
// BufferLength is refused too ("Allocate failed").
inline constexpr std::int32_t INI_MAX_LINES = 1049088;

// The handle of a loaded file. A fresh handle is all zero except TrackModTime.
struct IniFile {
  char* pIF;                   // the loaded copy, or null when nothing is loaded
  std::int32_t BufferLength;   // bytes of the block at pIF: about the kept lines' text
  std::int32_t LineCount;      // kept lines
  std::time_t IniFileModTime;  // recorded only when TrackModTime is 'Y'
  char TrackModTime;           // 'Y' to record the modification time
};

// Loads fileName into ini. Returns 0 when loaded, 8 otherwise (the handle is then
// empty and lookups read the file directly). The file is read once; the copy holds
// each kept line with a terminator, plus a small record and an index of 8 bytes per
// section header. REQUIRES: ini holds no buffer.
int IniInitFile(const LogIniFileParms* parms, const char* fileName, IniFile* ini);
// What one reading of a file learned beside its kept lines: why it could not be
// read, and the marks that hide text from the line rules.
enum IniReadingMarks : unsigned {
  INI_MARK_UTF8_BOM = 1u << 0,     // the file begins with a UTF-8 byte-order mark
  INI_MARK_UTF16_BOM = 1u << 1,    // ... with a UTF-16 byte-order mark (either order)
  INI_MARK_NUL = 1u << 2,          // a NUL byte, which ends the content of its line
  INI_MARK_CR_ONLY = 1u << 3,      // a carriage return not followed by a line feed: what
                                   // follows it on the line is dropped
  INI_MARK_NO_LINE_END = 1u << 4,  // the last line has no line end
};
struct IniReading {
  int error;        // 0 when the file was read to its end and held in full; else the
                    // system's error of the open or of the read that failed for good
                    // (ENOMEM: the copy could not be allocated; EFBIG: too many lines)
  bool opened;      // the file was opened (an error is then a read error)
  bool notRegular;  // the name is something other than a regular file: not opened
  unsigned marks;   // IniReadingMarks
  std::int32_t lines;  // lines of the file read, the last one without line end included
};

// IniInitFile that also says, in *reading (not null), what the reading learned; the
// copy then also holds, for each kept line, its line number and whether the line
// is cut (IniNextLine). The file is opened close-on-exec and without waiting, and
// only when it names a regular file.
int IniInitFileReading(const LogIniFileParms* parms, const char* fileName, IniFile* ini,
                       IniReading* reading);
// Loads text as IniInitFileReading loads a file of that content, name standing for
// its name in the lines logged. REQUIRES: ini holds no buffer.
int IniLoadText(const LogIniFileParms* parms, const char* name, std::string_view text,
                IniFile* ini, IniReading* reading);

// One kept line of a loaded handle, with what the reading learned about it.
struct IniLine {
  const char* text;     // the stored line (a lookup may have normalised its value)
  std::int32_t number;  // its line in the file, from 1; 0 when not known (an extracted body)
  bool cut;             // the file's line is longer than a record: it goes on as the
                        // next kept line, and what a lookup reads of it stops here
  bool rest;            // the rest of a cut line, kept as a line of its own
};
// Where IniNextLine stands; zero-initialised: before the first line.
struct IniCursor {
  std::size_t offset;
  std::uint32_t index;
};
// The next kept line of ini in file order into *line; false when there is none (or
// ini holds no buffer).
bool IniNextLine(const IniFile* ini, IniCursor* cursor, IniLine* line);
// The first kept line of ini that is a line of key (IniIsKeyLine) into *line; false
// when there is none (or ini holds no buffer).
bool IniFindKeyLine(const IniFile* ini, const char* key, IniLine* line);

// Releases the buffer; the handle becomes empty. Safe on an empty handle.
void IniTermFile(const LogIniFileParms* parms, IniFile* ini);
// The first kept line of a loaded handle, or null when it holds no buffer.
const char* IniFirstLine(const IniFile* ini);
// Reopens the file after a read error: up to 5 attempts 50 ms apart. 1 when
// reopened (iRecLen 2046), 0 when not (fp null).
int IniRetryFile(MyFile* file, const char* fileName, const LogIniFileParms* parms);
// Reads the next kept line into file->data. 1 when there is one, 0 at the end or
// when reading cannot go on. A read error reopens the file (up to 5 times per call,
// without waiting) and reading starts again at its first line.
int ReadLine(MyFile* file, const LogIniFileParms* parms);
// ReadLine that also says whether the line it yields comes after a reopening, that
// is, from the first line of the file again: *restarted is then true, so that a
// caller keeping state about earlier lines (a section header seen) starts over.
// restarted may be null.
int ReadLineNotingRestart(MyFile* file, bool* restarted, const LogIniFileParms* parms);
// Prepares file for reading fileName: empties its record, copies the name in and opens
// it with mode "r", iRecLen 2046. Returns 0 when open; 8 when the name is longer than
// INI_MAX_FILE_NAME (nothing is opened) or the open fails (fp is then null). Logs
// nothing.
int IniOpenFile(MyFile* file, const char* fileName);

// ---- The line rules every lookup applies (shared with the configuration check) ----
// True for a record that loading and lookups skip: it starts with '#' or ';'.
bool IniIsCommentLine(const char* record);
// True when line is a line of key: it begins with the key's bytes and the next one
// is a blank or '='.
bool IniIsKeyLine(const char* line, const char* key);
// The value of a key line: the text after its first '=', normalised with Trim,
// copied into value (line may be value itself). Empty when there is no '='.
std::string_view IniKeyLineValue(const char* line, char (&value)[INI_SLOT_SIZE]);
// A switch value as IniGetChar reads it: exactly one character, upper-cased (a-z
// only); defaultValue for anything else.
char IniCharValue(std::string_view value, char defaultValue);
// A number as IniGetInt reads it: an optional sign and the decimal digits after it,
// 0 when there are none, clamped to INT32_MIN and INT32_MAX.
int IniIntValue(std::string_view value);

// The getters. Each finds the first line of key (in the whole file, or within the
// first section whose header is "[section]"), takes the text after its first '=',
// normalised with Trim, and converts it; when there is no such line, no '=', an
// empty value or an unusable one, it returns its default. A handle holding a buffer
// is read in memory, where the value is normalised in place on the stored line (the
// only change a getter makes; normalising again gives the same text, so a repeated
// lookup gives the same answer); otherwise fileName is read directly, with the same
// answer. The getters log nothing of their own.
//
// IniGetInt: an optional sign and the decimal digits after it; a value that does not
// start with a number gives 0; values beyond 32 bits are clamped to INT32_MIN or
// INT32_MAX. IniGetChar: a value of exactly one character, upper-cased (a-z only).
// IniGetCharSpecial: '' gives 0, 'c' gives c, X'hh' or x'hh' the byte hh.
int IniGetInt(IniFile* ini, const char* key, int defaultValue, const char* fileName,
              const LogIniFileParms* parms);
char IniGetChar(IniFile* ini, const char* key, char defaultValue, const char* fileName,
                const LogIniFileParms* parms);
unsigned char IniGetCharSpecial(IniFile* ini, const char* key, unsigned char defaultValue,
                                const char* fileName, const LogIniFileParms* parms);
// Copies the value (or the default) into dest, cut to size-1 characters, terminated
// and zero-filled to size. Returns the length copied. REQUIRES: size >= 1.
std::size_t IniGetString(IniFile* ini, const char* key, const char* defaultValue, char* dest,
                         int size, const char* fileName, const LogIniFileParms* parms);

int IniGetIntFromSection(IniFile* ini, const char* section, const char* key, int defaultValue,
                         const char* fileName, const LogIniFileParms* parms);
char IniGetCharFromSection(IniFile* ini, const char* section, const char* key,
                           char defaultValue, const char* fileName,
                           const LogIniFileParms* parms);
unsigned char IniGetCharSpecialFromSection(IniFile* ini, const char* section, const char* key,
                                           unsigned char defaultValue, const char* fileName,
                                           const LogIniFileParms* parms);
std::size_t IniGetStringFromSection(IniFile* ini, const char* section, const char* key,
                                    const char* defaultValue, char* dest, int size,
                                    const char* fileName, const LogIniFileParms* parms);
