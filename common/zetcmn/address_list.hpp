// The address lists of the admission rules: a ';'-separated list whose entries are
// networks ("10.1.0.0/16", "2001:db8::/32") or wildcard patterns, tested against a
// connection name.
#pragma once

struct LogIniFileParms;

// 0 if connectionName is accepted by the list, 8 if not. The list is walked as
// FilterStringAgainstPattern walks it (entries trimmed, exactly "*" matches
// everything, an empty list refuses, an entry longer than 255 characters matches
// nothing with an error line at every level), and the first accepting entry ends
// the walk. An entry holding '/' is a network: it accepts the connection name when
// the name's address part (ConnectionAddress) is an IP address inside it; a host
// name, or anything else that is no address, is never inside a network, and a
// malformed network accepts nothing. Every other entry is a wildcard pattern
// matched against the whole connection name. A connection name never holds '/',
// so a list without networks gives exactly the answer and the lines of
// FilterStringAgainstPattern. At level V and up one line explains each network
// entry tried.
int FilterConnectionAgainstList(const char* connectionName, bool clusterSender,
                                const char* list, const char* label,
                                const LogIniFileParms* parms);
