// common/zetini internals shared with common/zetinisq: the walk over a
// configuration's kept lines (a loaded copy or the file itself) and the exact
// section header text. Not part of the library's interface.
#pragma once

#include <cstddef>

#include "common/zetini.hpp"

struct LogIniFileParms;
struct MyFile;

namespace zetini {

// Bytes of kept lines, each with its terminator, that a load holds on its stack while
// counting, so that a file whose lines fit is read once; a file with more is read a
// second time to copy its lines.
inline constexpr std::size_t kLoadStageBytes = 4096;

// The kept lines of a configuration in file order: the slots of a loaded handle
// (memory mode) or the lines ReadLine yields from the file (file mode). In file mode
// a read error reopens the file and the walk starts again at its first line, so a
// caller that keeps state across lines (inside a section, say) must not rely on
// having seen each line once.
struct IniLines {
  const char* slot;        // memory mode: the next slot; null in file mode
  std::size_t remaining;   // memory mode: slots left
  MyFile* file;            // file mode: the open control block, else null
  const LogIniFileParms* parms;
};

// Starts at the first line: the loaded copy of ini when it holds a buffer (never
// more slots than its BufferLength holds), else fileName opened through file. False
// when there is nothing to read: file mode with a file that cannot be opened (or a
// name too long to hold).
bool OpenLines(IniLines* lines, const IniFile* ini, const char* fileName, MyFile* file,
               const LogIniFileParms* parms);
// The next kept line (terminated, at most 2046 characters), or null when the lines
// have run out. restarted, when not null, is set true when a read error made file
// mode start again at the file's first line.
const char* NextLine(IniLines* lines, bool* restarted = nullptr);
// Closes the file of file mode, if open. Safe in memory mode.
void CloseLines(IniLines* lines);

// Writes the exact header text of a section into header: "[name]" for a regular
// section, "[type:name]" for a special one. Returns its length, or 0 when the name
// is null or too long for the buffer (more than INI_MAX_SECTION_NAME characters, two
// fewer for a special section) or a special type is NUL (no kept line can hold it);
// header is then not written.
std::size_t BuildHeader(char (&header)[INI_HEADER_SIZE], bool special, char type,
                        const char* name);

}  // namespace zetini
