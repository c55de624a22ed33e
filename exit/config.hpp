// The exit's configuration: where talvek.ini is, reading the block's settings from
// it once, and reporting what the reading found. Chad (channel auto-definition)
// names the per-channel directory's keys (ChadIniFilePath).
#pragma once

#include "common/zetini.hpp"
#include "exit/talvek.hpp"

// Sets ExitPath from TALVEK_HOME and IniFileName to the talvek.ini in it; with
// TALVEK_HOME unset, changes nothing (the built-in directory stays). A TALVEK_HOME
// too long for ExitPath empties both after an error line, so that no configuration
// is read. Always EXIT_OK.
int CheckForTALVEKHome(MG* block);
// Reads IniFileName once into ini (REQUIRES: fresh) and the block's settings from
// that copy; *reading says how the reading went. A file that cannot be read leaves
// every switch N. A rule's list that cannot be read as written is marked in
// UnreadableKeys; a file whose marks hide text keeps the type switches N. The
// caller releases ini (IniTermFile) after ReportConfigFindings. Always EXIT_OK.
int GetIniFileParms(MG* block, IniFile* ini, IniReading* reading);
// Logs the block's settings at level V: the log settings, then every key as the
// exit works with it, the override switches last (a key read under a switch that
// is off, or a policy key that is not set, is left out).
void PrintIniFileParms(MG* block);
// Checks the copy of IniFileName that GetIniFileParms read (reading says how that
// went) and writes each finding the exit reports at initialisation as an error line
// through the block's log settings. Reads no file; changes no setting.
void ReportConfigFindings(MG* block, const IniFile* ini, const IniReading* reading);
