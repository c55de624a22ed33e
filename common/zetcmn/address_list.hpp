// The address lists of the admission rules: a ';'-separated list whose entries are
// networks ("10.1.0.0/16", "2001:db8::/32") or wildcard patterns, tested against a
// connection name; and the test that a rule's list can be read as written.
#pragma once

#include <string_view>

struct LogIniFileParms;

// How a connection name of several entries (one as a remote definition writes it,
// "a(1414),b(1414)") is weighed against a list.
enum class ConnectionEntries {
  kEvery,  // an allow list: every entry must be accepted
  kAny,    // a block list: one entry it matches is enough
};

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
//
// With asDefined (the connection name is the remote definition's as written there,
// not the partner's address alone), one holding ',' is a list of entries: each is
// trimmed and tested on its own (patterns see the entry, networks the part before
// its '('), and entries says whether every entry or any one must be accepted; empty
// entries are passed over. When the list holds a network, an entry whose address
// part is written as a number but is no address in the strict forms (leading
// zeros, fewer than four parts, hex: a resolver reads "10.1.99.07", "10.1.25351"
// or "0x0a016307" as some address) is not accepted by an allow list and is matched
// by a block list; and under a block list a host name, which cannot be checked
// against a network, is matched. Each of those says so in an error line.
int FilterConnectionAgainstList(const char* connectionName, bool asDefined,
                                ConnectionEntries entries, const char* list, const char* label,
                                const LogIniFileParms* parms);

// True when list holds an entry that is a network (an entry holding '/').
bool ListHasNetwork(const char* list);

// The first entry of list that a rule cannot read as written, so that the rule must
// not use the list: a network that does not parse (with addresses), an entry
// holding a blank or a tab (text after the entry, such as a comment), and with
// tooLong one longer than a pattern may be (which matches nothing: for a block
// list, blocks nothing). False when there is none; else true, with *entry the
// entry (a view into list) and *why a phrase saying what is wrong with it.
bool FindMalformedEntry(const char* list, bool addresses, bool tooLong, std::string_view* entry,
                        const char** why);
