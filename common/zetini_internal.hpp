// common/zetini internals shared with common/zetinisq: how a loaded copy is laid
// out, the walk over a configuration's kept lines (a loaded copy or the file
// itself) and the exact section header text. Not part of the library's interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/zetini.hpp"

struct LogIniFileParms;
struct MyFile;

namespace zetini {

// Bytes a load reads from its file at a time, on the stack.
inline constexpr std::size_t kLoadBlockBytes = 16384;

// ---- The loaded copy ----
// pIF points to one block of BufferLength bytes: a Store record, then the text of
// the kept lines in file order, each terminated, back to back. A lookup that
// normalises a value in place shortens its line and zeroes the bytes it frees, so a
// line is a run of non-zero bytes and lines are separated by one or more zero bytes.
// Beside the block, in an allocation of its own owned by the handle, the section
// index: one entry per line that begins with '[', in file order, so that finding a
// section costs a walk over the headers, not over every line.
struct HeaderEntry {
  std::uint32_t offset;  // of the header line, from pIF
  std::uint32_t hash;    // HeaderHash of the line's text
};
// What the reading learned of each kept line, in file order: its line number and
// two flags.
inline constexpr std::uint32_t kFactCut = 1u << 31;
inline constexpr std::uint32_t kFactRest = 1u << 30;
inline constexpr std::uint32_t kFactNumber = kFactRest - 1;
struct Store {
  std::uint32_t textEnd;      // offset from pIF one past the last text byte
  std::uint32_t headerCount;  // entries of headers
  HeaderEntry* headers;       // null when headerCount is 0 and after an extraction
  std::uint32_t* facts;       // one per kept line; null after an extraction
};
inline constexpr std::size_t kTextStart = (sizeof(Store) + 15) / 16 * 16;
// Largest block a handle can describe: BufferLength is a 32-bit signed integer.
inline constexpr std::size_t kMaxBlockBytes = INT32_MAX;

// A hash of a header's text, which the section index compares before it compares
// the text: its length and its first and last eight bytes (section names mostly
// differ at their end), mixed by multiplication. Equal texts hash alike; the
// comparison of the text settles the rest.
inline std::uint32_t HeaderHash(std::string_view text) {
  const std::size_t n = text.size();
  std::uint64_t head = 0, tail = 0;
  std::memcpy(&head, text.data(), n < 8 ? n : 8);
  if (n > 8) std::memcpy(&tail, text.data() + (n < 16 ? 8 : n - 8), n < 16 ? n - 8 : 8);
  std::uint64_t h = (head ^ (n * 0x9e3779b97f4a7c15ull)) * 0xff51afd7ed558ccdull;
  h = (h ^ tail ^ (h >> 29)) * 0xc4ceb9fe1a85ec53ull;
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// The Store of a loaded handle, or null when ini holds no buffer or its block does
// not hold a well-formed store (text inside the block and ending with a terminator,
// an index where it says it has one); the lookups then see no lines.
Store* StoreOf(const IniFile* ini);

// Frees what a loaded handle holds (its block and its section index) and sets pIF
// null. Logs nothing. Safe on an empty handle.
void ReleaseStore(IniFile* ini);

// Builds a loaded copy from lines, as a load would: appends each line, then
// Finish makes ini a loaded handle (or leaves it empty). Used by the load and by
// tests that build a handle from text in memory.
class StoreBuilder {
 public:
  // capacityHint: the text bytes expected (a file's size); the block grows past it
  // when needed.
  explicit StoreBuilder(std::size_t capacityHint);
  ~StoreBuilder();
  StoreBuilder(const StoreBuilder&) = delete;
  StoreBuilder& operator=(const StoreBuilder&) = delete;
  // Appends one kept line of len characters (no NUL among them). False when the
  // block cannot grow (allocation failure or past kMaxBlockBytes); later appends then
  // fail too.
  // number is the line's number in the file, rest true for the rest of a cut line.
  bool Append(const char* line, std::size_t len, std::uint32_t number = 0, bool rest = false) {
    if (failed_) return false;
    if (used_ + len + 1 > capacity_ || block_ == nullptr) {
      if (!Reserve(used_ + len + 1)) return false;
    }
    if (!AddFact((number & kFactNumber) | (rest ? kFactRest : 0))) return false;
    std::memcpy(block_ + used_, line, len);
    block_[used_ + len] = '\0';
    if (line[0] == '[' && !AddHeader(used_, {line, len})) return false;
    used_ += len + 1;
    ++lines_;
    return true;
  }
  // Marks the line appended last as cut: its line goes on in the next one.
  void MarkLastCut() {
    if (factCount_ > 0) facts_[factCount_ - 1] |= kFactCut;
  }
  // Forgets the lines appended so far (a reopened file is read again from its start)
  // and a failure to grow.
  void Restart();
  std::size_t lines() const { return lines_; }
  bool failed() const { return failed_; }
  // Hands the block and its section index to ini (pIF, BufferLength, LineCount).
  // False, with ini's pIF null and nothing allocated, when an append failed or the
  // index cannot be allocated.
  bool Finish(IniFile* ini);

 private:
  bool Reserve(std::size_t bytes);
  bool AddHeader(std::size_t offset, std::string_view text);
  bool AddFact(std::uint32_t fact);
  char* block_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t used_ = kTextStart;
  std::size_t lines_ = 0;
  HeaderEntry* headers_ = nullptr;
  std::size_t headerCount_ = 0;
  std::size_t headerCapacity_ = 0;
  std::uint32_t* facts_ = nullptr;
  std::size_t factCount_ = 0;
  std::size_t factCapacity_ = 0;
  bool failed_ = false;
};

// The kept lines of a configuration in file order: the lines of a loaded handle
// (memory mode) or the lines ReadLine yields from the file (file mode). In file mode
// a read error reopens the file and the walk starts again at its first line, so a
// caller that keeps state across lines (inside a section, say) must not rely on
// having seen each line once.
struct IniLines {
  char* block;             // memory mode: the handle's pIF; null in file mode
  std::size_t cursor;      // memory mode: offset of the next byte to look at
  std::size_t end;         // memory mode: the store's textEnd
  std::size_t remaining;   // memory mode: lines left (at most LineCount)
  MyFile* file;            // file mode: the open control block, else null
  const LogIniFileParms* parms;
};

// Starts at the first line: the loaded copy of ini when it holds a buffer, else
// fileName opened through file. False when there is nothing to read: file mode with
// a file that cannot be opened (or a name too long to hold).
bool OpenLines(IniLines* lines, const IniFile* ini, const char* fileName, MyFile* file,
               const LogIniFileParms* parms);
// Memory mode only: the lines that follow the line at offset (a header's body and
// what comes after it).
void LinesAfter(IniLines* lines, std::size_t offset);
// The next kept line (terminated, at most 2046 characters), or null when the lines
// have run out. In memory mode the line is the stored one and may be normalised in
// place (NormaliseValueInPlace). restarted, when not null, is set true when a read
// error made file mode start again at the file's first line.
char* NextLine(IniLines* lines, bool* restarted = nullptr);
// Memory mode: offset of the line NextLine returned last.
inline std::size_t OffsetOf(const IniLines* lines, const char* line) {
  return static_cast<std::size_t>(line - lines->block);
}
// Memory mode: the offset of the first header line equal to header (as a whole), or
// 0 when there is none.
std::size_t FindHeader(const IniFile* ini, std::string_view header);
// Normalises with Trim, in place, the text after the first '=' of line, a stored line
// of ini, zeroing the bytes it frees and keeping the section index true to the line.
// Returns the value, or an empty view when the line has no '='.
std::string_view NormaliseValueInPlace(IniFile* ini, char* line);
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
