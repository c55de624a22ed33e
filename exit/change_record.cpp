#include "exit/change_record.hpp"

#include <cstddef>
#include <cstring>

#include "common/zetcmn/text.hpp"
#include "exit/schema.hpp"

namespace {

// One recorded field: its name, where it lies in an MQCD (a fixed field, or the
// address of an exit list whose entry width is the MQLONG at widthOffset), how many
// bytes are kept, and the MQCD version that has it.
struct RecordedField {
  const char* name;
  std::size_t offset;
  std::size_t kept;
  MQLONG version;
  // Zero can serve as the marker because no entry width lies at the very start of an MQCD.
  std::size_t widthOffset;  // 0 for a fixed field
};

struct RecordedFields {
  RecordedField row[CHANGE_RECORD_FIELD_COUNT];
};

// ConName and MCAUser, the fixed fields of each exit pair, then the first entries of
// its exit lists (kExitPairs, in its order).
constexpr RecordedFields MakeFields() {
  RecordedFields f{};
  int n = 0;
  f.row[n++] = {kConNameKey, offsetof(MQCD, ConnectionName), sizeof(MQCD::ConnectionName),
                MQCD_VERSION_2, 0};
  f.row[n++] = {kMCAUserKey, offsetof(MQCD, MCAUserIdentifier), sizeof(MQCD::MCAUserIdentifier),
                MQCD_VERSION_2, 0};
  for (const ExitPairRow& p : kExitPairs) {
    for (const ExitHalf* h : {&p.exit, &p.data}) {
      f.row[n++] = {h->key, h->field.offset, h->field.size, kExitFieldVersion, 0};
    }
  }
  for (const ExitPairRow& p : kExitPairs) {
    if (!HasExitList(p)) continue;
    for (const ExitHalf* h : {&p.exit, &p.data}) {
      // An entry is kept up to the widest value an override writes: the fixed field's.
      f.row[n++] = {h->entryName, h->list.offset, h->field.size, kExitListVersion,
                    h->entryWidth.offset};
    }
  }
  return f;
}
constexpr RecordedFields kRecorded = MakeFields();
constexpr const RecordedField (&kFields)[CHANGE_RECORD_FIELD_COUNT] = kRecorded.row;
static_assert(kFields[CHANGE_RECORD_FIELD_COUNT - 1].name != nullptr, "every field filled");

constexpr std::size_t KeptTotal() {
  std::size_t n = 0;
  for (const RecordedField& f : kFields) n += f.kept;
  return n;
}
static_assert(KeptTotal() == CHANGE_RECORD_TEXT_SIZE, "the text holds every field whole");

// Where each field's bytes start in DefinitionFields::text.
constexpr std::size_t TextOffset(int index) {
  // Sums the room reserved, not the lengths in use, so a slot never moves: with 264 bytes for
  // ConName and 12 for MCAUser, ScyExit starts at 276.
  std::size_t n = 0;
  for (int i = 0; i < index; ++i) n += kFields[i].kept;
  return n;
}

constexpr char kHead[] = "Changed automatic channel definition:";

// The longest line: the head, the identity and every field, each escaped whole.
constexpr std::size_t LongestLine() {
  std::size_t n = sizeof kHead - 1 + std::string_view(" changes:").size() +
                  4 * (sizeof(MQCD::QMgrName) + sizeof(MQCD::ChannelName) +
                       sizeof(MQCD::ConnectionName) + sizeof(MQCD::RemoteUserIdentifier)) + 1;
  for (const char* name : kIdentityNames) n += 1 + std::string_view(name).size() + 3;
  for (const RecordedField& f : kFields) n += 1 + std::string_view(f.name).size() + 3 + 4 * f.kept;
  return n;
}
static_assert(LongestLine() <= CHANGE_RECORD_LINE_SIZE, "the longest line fits");

// Appends into a caller's buffer; once something does not fit the line is cut with
// "..." and nothing more is added.
class Line {
 public:
  Line(char* out, std::size_t cap) : out_(out), cap_(cap) {
    if (cap_ > 0) out_[0] = '\0';
  }
  void Put(std::string_view text) {
    if (cut_ || cap_ == 0) return;
    // The strict comparison keeps a byte for the terminator: with cap_ 10 and len_ 4, five
    // characters fit and six do not.
    if (len_ + text.size() < cap_) {
      std::memcpy(out_ + len_, text.data(), text.size());
      len_ += text.size();
      out_[len_] = '\0';
      return;
    }
    Cut();
  }
  // text escaped, within quotes after name and '='.
  void PutValue(std::string_view name, std::string_view text) {
    Put(" ");
    Put(name);
    Put("='");
    // The pieces above may have cut the line; without this test the value would land after the
    // dots.
    if (cut_ || cap_ == 0) return;
    if (!EscapeTextBytes(out_ + len_, cap_ - len_, text)) {
      cut_ = true;
      len_ = std::strlen(out_);
      return;
    }
    len_ += std::strlen(out_ + len_);
    Put("'");
  }

 private:
  void Cut() {
    cut_ = true;
    if (cap_ < 4) return;
    // Without room for the dots and terminator, the dots overwrite the tail: cap_ 10 and len_ 8
    // put them at 6 to 8 and the terminator at 9.
    std::size_t at = len_ + 4 <= cap_ ? len_ : cap_ - 4;
    std::memcpy(out_ + at, "...", 4);
    len_ = at + 3;
  }
  char* out_;
  std::size_t cap_;
  std::size_t len_ = 0;
  bool cut_ = false;
};

std::string_view WithoutTrailingBlanks(const char* bytes, std::size_t n) {
  // Padding is mostly long runs of blanks: skip them eight at a time.
  static constexpr char kBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  while (n >= 8 && std::memcmp(bytes + n - 8, kBlanks, 8) == 0) n -= 8;
  while (n > 0 && bytes[n - 1] == ' ') --n;
  return std::string_view(bytes, n);
}

std::string_view FieldBytes(const DefinitionFields& fields, int index) {
  return std::string_view(fields.text + TextOffset(index), fields.length[index]);
}

// A field the record names: present after the overrides, and new or different.
bool Changed(const DefinitionFields& proposed, const DefinitionFields& final, int index) {
  // A field that only the proposed definition has is not reported, while one that is newly present
  // counts even when blank.
  return final.present[index] &&
         (!proposed.present[index] || FieldBytes(proposed, index) != FieldBytes(final, index));
}

}  // namespace

void TakeDefinitionFields(const MQCD& definition, DefinitionFields* fields) {
  // Fields skipped below rely on this to read as absent with length 0.
  std::memset(fields, 0, sizeof *fields);
  const char* base = reinterpret_cast<const char*>(&definition);
  for (int i = 0; i < CHANGE_RECORD_FIELD_COUNT; ++i) {
    const RecordedField& f = kFields[i];
    // Must precede any read of the field, since a structure of an older version may end before it.
    if (definition.Version < f.version) continue;
    const char* bytes = base + f.offset;
    std::size_t width = f.kept;
    if (f.widthOffset != 0) {
      MQPTR entry = nullptr;
      MQLONG entryWidth = 0;
      std::memcpy(&entry, bytes, sizeof entry);
      std::memcpy(&entryWidth, base + f.widthOffset, sizeof entryWidth);
      if (entry == nullptr || !IsExitListEntryWidth(entryWidth)) continue;
      bytes = static_cast<const char*>(entry);
      // Only the first entry is read, and never past its end: a width of 48 limits a 128-byte name
      // to 48, while 256 leaves it at 128.
      if (static_cast<std::size_t>(entryWidth) < width) width = static_cast<std::size_t>(entryWidth);
    }
    const std::string_view kept = WithoutTrailingBlanks(bytes, width);
    std::memcpy(fields->text + TextOffset(i), kept.data(), kept.size());
    fields->length[i] = static_cast<std::uint16_t>(kept.size());
    fields->present[i] = true;
  }
}

int ListChangedFields(const DefinitionFields& proposed, const DefinitionFields& final,
                      ChangedField (&out)[CHANGE_RECORD_FIELD_COUNT]) {
  int n = 0;
  for (int i = 0; i < CHANGE_RECORD_FIELD_COUNT; ++i) {
    if (Changed(proposed, final, i)) out[n++] = {kFields[i].name, FieldBytes(final, i)};
  }
  return n;
}

int FormatChangeRecordBytes(char* line, std::size_t capacity, const ChangeRecordIdentity& identity,
                            const DefinitionFields& proposed, const DefinitionFields& final) {
  if (capacity > 0) line[0] = '\0';
  ChangedField fields[CHANGE_RECORD_FIELD_COUNT];
  const int changed = ListChangedFields(proposed, final, fields);
  if (changed == 0) return 0;

  Line out(line, capacity);
  out.Put(kHead);
  const std::string_view values[] = {identity.qmgrName, identity.channelName,
                                      identity.connectionName, identity.remoteUserId};
  static_assert(sizeof values / sizeof values[0] == kIdentityNameCount);
  for (std::size_t i = 0; i < kIdentityNameCount; ++i) out.PutValue(kIdentityNames[i], values[i]);
  out.Put(" changes:");
  for (int i = 0; i < changed; ++i) out.PutValue(fields[i].name, fields[i].value);
  return changed;
}
