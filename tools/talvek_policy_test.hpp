// talvek-check --test: a policy's test cases, one per line of a plain text file,
// each offered to the exit as a dry run offers a channel, all against one scratch
// copy of the configuration, each checked against the outcome it expects.
//
// A case line is tokens "key=value" separated by blanks or tabs:
//   - the channel, with the dry run's options that describe one, without "--":
//     type (or reason), channel, conname, partner, remote-user, and also qmgr,
//     mca-user, the exits and their data (security-exit, ...), cd-version and
//     cxp-version; type (or reason) and channel are required;
//   - expect=defined or expect=refused (required);
//   - rule=KEY, the rule the exit's decision record names: a type switch
//     (AllowSvrConn, ...), BlockIP, AllowIP, NamingStandard or
//     RefusePartnerMismatch; rule="" for none (under AuditOnly a defined channel
//     names the rule that would have refused it);
//   - FIELD=VALUE, a field of the definition as the dry run names it (MCAUserIdentifier,
//     SecurityExit, MsgExit[1] for the first entry of an exit list, ...; the older
//     spelling MsgExitPtr[0] names the same entry), with the value it holds after
//     the exit, as the dry run shows values (trailing blanks dropped).
// A value holding blanks, '"' or '#', or an empty one, is written in double quotes,
// in which \" stands for '"' and \\ for '\'. A token that starts with '#' begins a
// comment to the end of the line; blank lines and comment lines hold no case.
#pragma once

#include <string>

#include "tools/talvek_check_options.hpp"

namespace check {

// Runs the cases of opt.testFile with the module at modulePath against the
// configuration directory of opt.config. Prints each case whose outcome differs
// (expected, got, and the rule that decided), then a count on standard error; with
// --json one object with every case. Status: 0 every case as expected, 1 some case
// differs, 2 a malformed case line (each named with its line number, and no case
// run), a file without cases, or unreadable input.
int RunPolicyTests(const Options& opt, const std::string& modulePath);

}  // namespace check
