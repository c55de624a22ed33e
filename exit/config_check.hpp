// The configuration check: reads talvek.ini line by line as the configuration engine
// keeps its lines and reports what the exit will silently not use as written (a
// switch value it does not accept, a pattern rule with nothing to match, a key line
// that is not read as the key it resembles, a file it cannot read). It decides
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
// in order: per line as the lines come, then the pattern rules. Returns the number
// of findings. parms carries the log settings for the traces of the line reader
// (level V and up). Opens the file close-on-exec and never waits on it.
int CheckConfigFile(const char* path, FindingSink sink, void* ctx, const LogIniFileParms* parms);
