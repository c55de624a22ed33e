// common/zetinisq: questions about the sections of a configuration file (does a
// section of this exact name exist; does any header, read as a wildcard pattern,
// match this name) and the narrowing of a loaded handle to the body of the first
// section whose header pattern matches a name. Like the getters, each works on a
// loaded handle (memory mode) or, without a buffer, on the named file directly.
// The name: the configuration reader (zetini) with its section queries (sq).
#pragma once

#include "common/zetini.hpp"

struct LogIniFileParms;

// Section type of a regular section "[name]"; any other character c stands for the
// special sections "[c:name]".
inline constexpr char INI_REGULAR_SECTION = ' ';
inline constexpr int INI_SECTION_FOUND = 1;
inline constexpr int INI_SECTION_NOT_FOUND = 0;
// Longest special name whose header "[c:name]" fits the header buffer.
inline constexpr int INI_MAX_SPECIAL_SECTION_NAME = INI_MAX_SECTION_NAME - 2;

// Every operation logs its own name followed by "()" at level D on entry; a
// dispatcher's line comes before its variant's. The dispatchers call the Regular
// variant for the type blank and the Special variant for any other type.

// 1 when a kept line equals the header "[name]" (Regular) or "[type:name]"
// (Special) as a whole, byte for byte; else 0. A name too long for the header
// (more than INI_MAX_SECTION_NAME characters, INI_MAX_SPECIAL_SECTION_NAME for a
// special type), a null name and the type NUL give 0: no kept line could hold such a
// header. A file that cannot be opened gives 0. Changes nothing.
int IniSectionExists(const IniFile* ini, const char* section, char type, const char* fileName,
                     const LogIniFileParms* parms);
int IniSectionExistsRegular(const IniFile* ini, const char* section, char type,
                            const char* fileName, const LogIniFileParms* parms);
int IniSectionExistsSpecial(const IniFile* ini, const char* section, char type,
                            const char* fileName, const LogIniFileParms* parms);

// 1 when a header of the query's kind, read as a wildcard pattern, matches name
// (the file holds the patterns, the caller the name); else 0. Headers are tried in
// file order through MatcheWrapper, which names label in its lines (one per header
// tried, level V and up), and the first match ends the search. Regular: every line
// beginning with '[' is a header, its pattern the line without its first and last
// characters. Special: only lines beginning "[type:", the pattern the rest without
// its last character. A header of at most one character after its opening part
// gives the empty pattern. A malformed pattern counts as no match. A null name gives
// 0; a null label is logged as "". Changes nothing.
int IniSectionExistsWildcard(const IniFile* ini, const char* name, char type, const char* label,
                             const char* fileName, const LogIniFileParms* parms);
int IniSectionExistsWildcardRegular(const IniFile* ini, const char* name, char type,
                                    const char* label, const char* fileName,
                                    const LogIniFileParms* parms);
int IniSectionExistsWildcardSpecial(const IniFile* ini, const char* name, char type,
                                    const char* label, const char* fileName,
                                    const LogIniFileParms* parms);

// Narrows dest to the body of the first section whose header pattern matches name
// (headers read as by the wildcard query): the lines after that header up to the
// next line beginning with '[' or the end, each copied as it is stored (a value a
// lookup normalised in place, normalised) into dest from the start of its text;
// dest's LineCount becomes their number (0 for an empty body). Its pIF and
// BufferLength stay, unless the body's text is more than dest's block holds: the
// block then grows to it (pIF may move). The bytes past the new text keep their old
// contents. The source is source's loaded copy, or, when source is null, fileName
// loaded into a temporary handle for the call. source may be dest itself (the body
// moves towards the start of the buffer).
// Returns 1 when extracted. Returns 0, with dest unchanged, when dest is null or
// holds no buffer, source holds no buffer, the file cannot be loaded, no header
// matches, or dest's block cannot grow to the body (logged as an error): a body is
// never cut.
int IniExtractSection(IniFile* dest, const IniFile* source, const char* name, char type,
                      const char* label, const char* fileName, const LogIniFileParms* parms);
int IniExtractSectionRegular(IniFile* dest, const IniFile* source, const char* name, char type,
                             const char* label, const char* fileName,
                             const LogIniFileParms* parms);
int IniExtractSectionSpecial(IniFile* dest, const IniFile* source, const char* name, char type,
                             const char* label, const char* fileName,
                             const LogIniFileParms* parms);
