// common/zetini: loading an INI-style configuration file into memory (one 2047-byte
// slot per kept line) and looking keys up in it, in the whole file or in one
// section. Every lookup also works on a handle without a loaded copy by reading the
// named file directly, with the same answer. Lookups never fail: they fall back to
// their default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

struct LogIniFileParms;
struct MyFile;

inline constexpr int INI_SLOT_SIZE = 2047;  // one kept line of up to 2046 characters
inline constexpr int INI_OK = 0;
inline constexpr int INI_FAILED = 8;

// The handle of a loaded file. A fresh handle is all zero except TrackModTime.
struct IniFile {
  char* pIF;                   // the line buffer, or null when nothing is loaded
  std::int32_t BufferLength;   // LineCount * 2047 rounded up to a multiple of 16
  std::int32_t LineCount;      // kept lines
  std::time_t IniFileModTime;  // recorded only when TrackModTime is 'Y'
  char TrackModTime;           // 'Y' to record the modification time
};

// Loads fileName into ini. Returns 0 when loaded, 8 otherwise (the handle is then
// empty and lookups read the file directly). REQUIRES: ini holds no buffer.
int IniInitFile(const LogIniFileParms* parms, const char* fileName, IniFile* ini);
// Releases the buffer; the handle becomes empty. Safe on an empty handle.
void IniTermFile(const LogIniFileParms* parms, IniFile* ini);
// Reopens the file after a read error: up to 5 attempts 50 ms apart. 1 when
// reopened (iRecLen 2046), 0 when not (fp null).
int IniRetryFile(MyFile* file, const char* fileName, const LogIniFileParms* parms);
// Reads the next kept line into file->data. 1 when there is one, 0 at the end or
// when reading cannot go on.
int ReadLine(MyFile* file, const LogIniFileParms* parms);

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
