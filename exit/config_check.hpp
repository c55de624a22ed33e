// The configuration check: walks the kept lines of talvek.ini as the one reading of
// the configuration engine loaded them, with what that reading learned of each
// (cut, line number, the file's marks), and reports what the exit will not use as
// written (a switch value it does not accept, a pattern rule with nothing to match,
// a key line that is not read as the key it resembles, with the key meant, a rule
// list it cannot read as written, a file it cannot read), and, for a tool, what
// else the exit silently defaults, ignores or cuts, in talvek.ini and in the
// per-channel files. It also tells the exit which rule lists cannot be read as
// written (they refuse) and why a per-channel file cannot be used. Free of the
// module's entry points and globals, so that a tool can link it with the common
// library. The forms on a loaded copy read nothing and allocate nothing; the forms
// on a path, for the tools, load the file with the engine's reader first.
#pragma once

#include <cstdint>

#include "common/zetini.hpp"
#include "exit/schema.hpp"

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
  CONFIG_ADDRESS_UNMATCHABLE, // an AllowIP pattern no connection name can match
  CONFIG_ADDRESS_PREFIX,      // an AllowIP pattern whose '*' lengthens a number
  CONFIG_VALUE_CUT,           // a value longer than the exit keeps
  CONFIG_NUMBER_RANGE,        // a number outside its range, or not read as written
  CONFIG_KEY_OUTSIDE_SECTION, // a per-channel key before any section
  CONFIG_SECTION_CASE,        // a section that differs from a channel's only in case
  CONFIG_CLUSTER_SUPPRESSED,  // a cluster type at N: its channels of this queue manager stop
  CONFIG_NOT_FOR_TYPE,        // a per-channel key that does not apply to the file's type
  CONFIG_PARTNER_USER,        // Partner of a svrconn file, matched against user identifiers
  CONFIG_ADDRESS_PORT,        // a port in an address list that also decides for cluster-senders
  CONFIG_KEY_NO_EQUALS,       // a first key line with a value but no '=': its value is not read
  CONFIG_OVERRIDE_OFF,        // a per-channel key whose Set... switch is not Y
  CONFIG_SECTION_PATTERN,     // a section header holding wildcard characters
  CONFIG_FILE_NOT_READ,       // a per-channel file name the exit never builds
  CONFIG_FILE_HIDDEN,         // talvek.<type>.ini, which a <qmgr>.<type>.ini hides
  CONFIG_EXIT_BLANKED,        // an exit switched on with no value in [default]
  CONFIG_LOG_DIRECTORY,       // a log file whose directory is missing or not writable
  CONFIG_TRAILING_SEPARATOR,  // a pattern list ending in ';'
  CONFIG_COMMENT_INDENTED,    // a comment written with leading blanks
  CONFIG_NO_LINE_END,         // a last line without a line end: perhaps cut short
  CONFIG_NETWORK_MALFORMED,   // an address list's network that does not parse: it matches nothing
  CONFIG_NETWORK_HOST_BITS,   // a network with address bits set after its prefix, and the one meant
  CONFIG_RULE_OFF,            // a per-type list whose rule's switch is not Y: never read
  CONFIG_TYPE_LIST_EMPTY,     // a per-type list of a rule switched on, given empty: "*" for its type
  CONFIG_AUDIT_ONLY,          // AuditOnly = Y: nothing is refused
  CONFIG_LIST_COMMA,          // a list entry holding ',': the entries meant, separated by ';'
  CONFIG_ADDRESS_RANGE,       // an address range, and the networks or patterns that hold it
  CONFIG_INBOUND_PORT,        // a port in an address list only for inbound channels
  CONFIG_INBOUND_HOST_NAME,   // a host name in an address list only for inbound channels
  CONFIG_ADDRESS_HOST_NAME,   // a host name in an address list that also decides for cluster-senders
  CONFIG_LOG_TOKEN,           // a LogFile token that stays as written at initialisation
  CONFIG_RULE_UNREADABLE,     // a rule's list that cannot be read as written: the rule refuses
  CONFIG_ENCODING_MARK,       // a UTF-16 byte-order mark, NUL bytes or lone carriage returns
  CONFIG_CLUSTER_HOST_NAMES,  // cluster-senders admitted under a block list with a network
  CONFIG_PARTNER_EMPTY,       // a channel's Partner given empty under RefusePartnerMismatch = Y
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
    {CONFIG_ADDRESS_UNMATCHABLE, "address-unmatchable", false},
    {CONFIG_ADDRESS_PREFIX, "address-prefix", false},
    {CONFIG_VALUE_CUT, "value-cut", false},
    {CONFIG_NUMBER_RANGE, "number-range", false},
    {CONFIG_KEY_OUTSIDE_SECTION, "key-outside-section", false},
    {CONFIG_SECTION_CASE, "section-case", false},
    {CONFIG_CLUSTER_SUPPRESSED, "cluster-suppressed", false},
    {CONFIG_NOT_FOR_TYPE, "not-for-type", false},
    {CONFIG_PARTNER_USER, "partner-user-id", false},
    {CONFIG_ADDRESS_PORT, "address-port", false},
    {CONFIG_KEY_NO_EQUALS, "key-without-equals", true},
    {CONFIG_OVERRIDE_OFF, "override-off", false},
    {CONFIG_SECTION_PATTERN, "section-pattern", false},
    {CONFIG_FILE_NOT_READ, "file-not-read", false},
    {CONFIG_FILE_HIDDEN, "file-hidden", false},
    {CONFIG_EXIT_BLANKED, "exit-blanked", false},
    {CONFIG_LOG_DIRECTORY, "log-directory", false},
    {CONFIG_TRAILING_SEPARATOR, "trailing-separator", false},
    {CONFIG_COMMENT_INDENTED, "comment-indented", false},
    {CONFIG_NO_LINE_END, "no-line-end", true},
    {CONFIG_NETWORK_MALFORMED, "network-malformed", false},
    {CONFIG_NETWORK_HOST_BITS, "network-host-bits", false},
    {CONFIG_RULE_OFF, "rule-off", false},
    {CONFIG_TYPE_LIST_EMPTY, "type-list-empty", true},
    // The exit says so itself at initialisation, in a line of its own.
    {CONFIG_AUDIT_ONLY, "audit-only", false},
    {CONFIG_LIST_COMMA, "list-comma", false},
    {CONFIG_ADDRESS_RANGE, "address-range", false},
    {CONFIG_INBOUND_PORT, "inbound-port", false},
    {CONFIG_INBOUND_HOST_NAME, "inbound-host-name", false},
    {CONFIG_ADDRESS_HOST_NAME, "address-host-name", false},
    {CONFIG_LOG_TOKEN, "log-token", false},
    {CONFIG_RULE_UNREADABLE, "rule-unreadable", true},
    {CONFIG_ENCODING_MARK, "encoding-mark", true},
    {CONFIG_CLUSTER_HOST_NAMES, "cluster-host-names", false},
    {CONFIG_PARTNER_EMPTY, "partner-empty", false},
};
inline constexpr int CONFIG_FINDING_KINDS_SIZE =
    sizeof(CONFIG_FINDING_KINDS) / sizeof(CONFIG_FINDING_KINDS[0]);
// Each row sits at the position of its kind, so that a kind indexes the table.
constexpr bool ConfigFindingKindsInOrder() {
  for (int i = 0; i < CONFIG_FINDING_KINDS_SIZE; ++i) {
    if (CONFIG_FINDING_KINDS[i].kind != i) return false;
  }
  return true;
}
static_assert(ConfigFindingKindsInOrder());

// Kinds that describe what a configuration the exit reads as written makes the
// queue manager do, rather than a mistake the exit defaults, ignores or cuts: a tool
// shows them as notes, which leave a clean result clean. A line that is right for
// none of the channel types it applies to is never a note.
inline constexpr ConfigFindingKind CONFIG_NOTE_KINDS[] = {
    CONFIG_CLUSTER_SUPPRESSED, CONFIG_NOT_FOR_TYPE, CONFIG_PARTNER_USER,
    CONFIG_ADDRESS_PORT,       CONFIG_FILE_HIDDEN,  CONFIG_ADDRESS_HOST_NAME,
    CONFIG_CLUSTER_HOST_NAMES,
};

constexpr bool ConfigFindingIsNote(ConfigFindingKind kind) {
  for (ConfigFindingKind k : CONFIG_NOTE_KINDS) {
    if (k == kind) return true;
  }
  return false;
}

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
// count, then a note for each cluster type left at N, then audit mode. Returns the
// number of findings. It keeps no copy of the pattern lists, so it does not check
// their entries (the pattern and network kinds, none of which the exit logs):
// CheckConfigFileSettings does. parms carries the log settings for the
// traces of the line reader (level V and up). Opens the file close-on-exec and
// never waits on it.
int CheckConfigFile(const char* path, FindingSink sink, void* ctx, const LogIniFileParms* parms);

// What the check read from talvek.ini, as the exit works with it, for the checks
// that weigh a per-channel file against it: the override switches (KEY_OVERRIDE)
// and the admission switches (KEY_ADMISSION), each in the order of kIniKeys and
// 'Y' or 'N', the line of the LogFile that counts (0: none), and the line of each
// key of kIniKeys that counts (0: none).
struct ConfigCheckSettings {
  char overrides[kOverrideSwitchCount];
  char admissions[kAdmissionSwitchCount];
  int logFileLine;
  int keyLines[kIniKeyCount];
  // Bit i: the list kIniKeys[i] is in force but cannot be read as written (a line
  // cut or without '=', a malformed entry): its rule refuses every channel of the
  // types the list decides for.
  std::uint64_t unreadableRules;
  // RefusePartnerMismatch, 'Y' or 'N'.
  char refusePartnerMismatch;
  // The file could not be read, or holds marks that hide text from its lines: every
  // automatic definition is refused.
  bool unusable;
};
// CheckConfigFile on the copy of talvek.ini that one reading loaded into ini, as
// reading says it went (the exit's own reading at initialisation): it reads nothing
// and allocates nothing. With settings not null, fills them. path names the file in
// the findings.
int CheckLoadedConfig(const IniFile* ini, const IniReading* reading, const char* path,
                      FindingSink sink, void* ctx, ConfigCheckSettings* settings);
// CheckLoadedConfig that also checks each entry of the pattern lists in effect and
// fills *settings (not null). For a tool: it keeps the lists on its stack.
int CheckLoadedConfigSettings(const IniFile* ini, const IniReading* reading, const char* path,
                              FindingSink sink, void* ctx, ConfigCheckSettings* settings);
// CheckConfigFile that also checks each entry of the pattern lists in effect and
// fills *settings (not null). For a tool: it keeps the lists on its stack.
int CheckConfigFileSettings(const char* path, FindingSink sink, void* ctx,
                            const LogIniFileParms* parms, ConfigCheckSettings* settings);
// Checks the per-channel file path in the same way: keys outside any section,
// keys a section does not read, later duplicates, values cut to their fields and
// the Partner patterns; with channel not null, also sections whose name differs
// from channel only in case; for the file's type (named by its suffix), notes on
// the keys that do not apply to it and, for a type with a remote user, on what
// Partner is matched against. Returns the number of findings.
int CheckChannelFile(const char* path, const char* channel, FindingSink sink, void* ctx,
                     const LogIniFileParms* parms);
// Why a per-channel file that one reading loaded into ini cannot be used for the
// channel: a line of its section (or of "default", for the keys read from there)
// that a lookup of one of the keys in usedKeys (bits of ChannelKeyBit) would read
// other than written: cut, without '=', the rest of a cut line, or a near miss of
// such a key. False when there is none; else true with *line and why (one phrase,
// the file's own text in it escaped as log lines show outside text).
inline constexpr std::size_t kUnusableWhySize = 512;
bool FindUnusableChannelLine(const IniFile* ini, const char* channel, unsigned usedKeys,
                             int* line, char (&why)[kUnusableWhySize]);
// The marks of a reading that hide text from its lines, as a phrase into out ("" for
// none); the UTF-8 byte-order mark only with utf8.
void DescribeReadingMarks(unsigned marks, bool utf8, char (&out)[160]);
// CheckChannelFile weighed against the settings of talvek.ini (not null): keys whose
// Set... switch is not Y, and exits switched on that [default] gives no value, so
// that a channel without its own has the exit blanked (once per file).
int CheckChannelFileSettings(const char* path, const char* channel,
                             const ConfigCheckSettings* settings, FindingSink sink, void* ctx,
                             const LogIniFileParms* parms);
