// The configuration check: reads talvek.ini line by line as the configuration engine
// keeps its lines and reports what the exit will silently not use as written (a
// switch value it does not accept, a pattern rule with nothing to match, a key line
// that is not read as the key it resembles, a file it cannot read), and, for a
// tool, what else the exit silently defaults, ignores or cuts, in talvek.ini and
// in the per-channel files. It decides
// nothing: the exit's lookups are unchanged, and a finding only describes what they
// do. Free of the module's entry points and globals, so that a tool can link it with
// the common library; it allocates nothing.
#pragma once

struct LogIniFileParms;

// What a finding is about. New kinds go at the end of the list, each with its row
// in CONFIG_FINDING_KINDS.
enum ConfigFindingKind : int {
  CONFIG_FILE_UNREADABLE,     // missing, not a regular file, or a read failed
  CONFIG_SWITCH_VALUE,        // a switch value that is not one of its letters
  CONFIG_EMPTY_PATTERN_LIST,  // a rule switched on whose list is missing or empty
  CONFIG_KEY_CASE,            // a key line whose key differs only in case
  CONFIG_KEY_INDENTED,        // a key line indented by blanks
  CONFIG_KEY_TAB,             // a key line with a tab between key and '='
  CONFIG_BYTE_ORDER_MARK,     // a UTF-8 byte-order mark before the first key
  CONFIG_UNKNOWN_KEY,         // a line that is no key the exit reads there
  CONFIG_DUPLICATE_KEY,       // a later line of a key or section: the first counts
  CONFIG_PATTERN_MALFORMED,   // a pattern that matches nothing, with the reason
  CONFIG_PATTERN_TOO_LONG,    // a list entry longer than the filter takes
  CONFIG_ADDRESS_NO_PORT,     // an AllowIP pattern no name with a port can match
  CONFIG_ADDRESS_PREFIX,      // an AllowIP pattern whose '*' lengthens a number
  CONFIG_VALUE_CUT,           // a value longer than the exit keeps
  CONFIG_NUMBER_RANGE,        // a number outside its range, or not read as written
  CONFIG_KEY_OUTSIDE_SECTION, // a per-channel key before any section
  CONFIG_SECTION_CASE,        // a section that differs from a channel's only in case
  CONFIG_KEY_NO_EQUALS,       // a first key line without '=': its value is not read
  CONFIG_NO_LINE_END,         // a last line without a line end: perhaps cut short
};

struct ConfigFindingKindInfo {
  ConfigFindingKind kind;
  const char* name;   // short name for a tool's output
  bool loggedAtInit;  // the exit writes it as an error line at initialisation
};

inline constexpr ConfigFindingKindInfo CONFIG_FINDING_KINDS[] = {
    {CONFIG_FILE_UNREADABLE, "file-unreadable", true},
    {CONFIG_SWITCH_VALUE, "switch-value", true},
    {CONFIG_EMPTY_PATTERN_LIST, "empty-pattern-list", true},
    {CONFIG_KEY_CASE, "key-case", true},
    {CONFIG_KEY_INDENTED, "key-indented", true},
    {CONFIG_KEY_TAB, "key-tab", true},
    {CONFIG_BYTE_ORDER_MARK, "byte-order-mark", true},
    {CONFIG_UNKNOWN_KEY, "unknown-key", true},
    {CONFIG_DUPLICATE_KEY, "duplicate", true},
    {CONFIG_PATTERN_MALFORMED, "pattern-malformed", false},
    {CONFIG_PATTERN_TOO_LONG, "pattern-too-long", false},
    {CONFIG_ADDRESS_NO_PORT, "address-without-port", false},
    {CONFIG_ADDRESS_PREFIX, "address-prefix", false},
    {CONFIG_VALUE_CUT, "value-cut", false},
    {CONFIG_NUMBER_RANGE, "number-range", false},
    {CONFIG_KEY_OUTSIDE_SECTION, "key-outside-section", false},
    {CONFIG_SECTION_CASE, "section-case", false},
    {CONFIG_KEY_NO_EQUALS, "key-without-equals", true},
    {CONFIG_NO_LINE_END, "no-line-end", true},
};
inline constexpr int CONFIG_FINDING_KINDS_SIZE =
    sizeof(CONFIG_FINDING_KINDS) / sizeof(CONFIG_FINDING_KINDS[0]);
static_assert(CONFIG_FINDING_KINDS[CONFIG_FINDING_KINDS_SIZE - 1].kind ==
              CONFIG_FINDING_KINDS_SIZE - 1);

// One finding. Valid only during the sink's call: copy what is kept.
struct ConfigFinding {
  ConfigFindingKind kind;
  const char* file;  // the path checked
  int line;          // 1-based line of the file; 0 for the file as a whole
  const char* key;   // the known key concerned, or null
  char text[640];    // what the exit uses instead, as one sentence without line feed
};

using FindingSink = void (*)(void* ctx, const ConfigFinding& finding);

// Checks the configuration file path, calling sink(ctx, finding) for each finding
// in order: per line as the lines come, then the pattern rules and the backup
// count. Returns the number of findings. parms carries the log settings for the
// traces of the line reader (level V and up). Opens the file close-on-exec and
// never waits on it.
int CheckConfigFile(const char* path, FindingSink sink, void* ctx, const LogIniFileParms* parms);
// Checks the per-channel file path in the same way: keys outside any section,
// keys a section does not read, later duplicates, values cut to their fields and
// the Partner patterns; with channel not null, also sections whose name differs
// from channel only in case. Returns the number of findings.
int CheckChannelFile(const char* path, const char* channel, FindingSink sink, void* ctx,
                     const LogIniFileParms* parms);
