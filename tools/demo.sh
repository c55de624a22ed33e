#!/bin/sh
# make demo: an administrator's first session with talvek-check on the samples in
# examples/. Each command is shown before its output, with the exit status it ends
# with; the session fails when a status is not the expected one.
#
#   demo.sh BUILD_DIR
set -u

build=${1:?usage: demo.sh BUILD_DIR}
check="$build/talvek-check"
failed=0

# expect STATUS ARGS...: runs talvek-check with ARGS and checks its exit status.
expect() {
  want=$1
  shift
  printf '\n$ talvek-check'
  for arg in "$@"; do
    case $arg in
      *[!A-Za-z0-9_./=:-]*) printf " '%s'" "$arg" ;;
      *) printf ' %s' "$arg" ;;
    esac
  done
  printf '\n'
  "$check" "$@" 2>&1
  got=$?
  echo "(exit status $got)"
  if [ "$got" -ne "$want" ]; then
    echo "demo: expected exit status $want" >&2
    failed=1
  fi
}

echo "== Checking the sample configurations: nothing to report"
expect 0 --lint examples/
expect 0 --lint examples/overrides/
expect 0 --lint examples/policy/

echo
echo "== A configuration with mistakes the exit would silently default, ignore or cut"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/talvek-demo.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
cat > "$scratch/talvek.ini" <<'INI'
AllowRcvr = Yes
UseAllowIP = Y
AllowIP = 10.1.2.3:1414; 10.20.*; 10.30.1.7*; 10.40.0/16
AllowIP.SvrConn = 192.168.64.6(1414); 192.168.70.0/20; 10.20.1-99.*, 10.30.0.0/16
allowSvrConn = N
BackupLogFileCount = 120
INI
expect 1 --lint "$scratch"

echo
echo "== Dry runs against examples/: an admission, then each rule that refuses"
echo "   (a cluster-sender's connection name is the remote definition's, port and all;"
echo "   receivers, server-connections and cluster-receivers give the partner's address)"
expect 0 --config examples/ --type CLUSSDR --channel TO.QM1 --conname '10.20.30.40(1414)' \
    --partner QM2
expect 1 --config examples/ --type SVRCONN --channel APP.SVRCONN --conname 10.20.5.5
expect 1 --config examples/ --type RCVR --channel QM42.TO.QM1 --conname 10.30.2.7 --partner QM42
expect 1 --config examples/ --type CLUSRCVR --channel CL.QM1.SSL --conname 10.20.1.2 --partner QM3

echo
echo "== The same refusal from a queue manager that calls the exit without MQXR_INIT:"
echo "   the call reads the configuration itself, and the same rule gives the same feedback"
expect 1 --config examples/ --type RCVR --channel QM42.TO.QM1 --conname 10.30.2.7 --partner QM42 \
    --no-init

echo
echo "== A dry run against examples/overrides/: the MCA user comes from the per-channel file"
expect 0 --config examples/overrides/ --type RCVR --channel QM42.TO.QM1 \
    --conname 10.30.1.7 --partner QM42 --mca-user mqm

echo
echo "== A policy per channel type against examples/policy/: clients by network, a block"
echo "   list inside the client network, names per type, and partner refusal"
expect 0 --config examples/policy/ --type SVRCONN --channel APP.ORDERS --conname 10.1.2.3
expect 0 --config examples/policy/ --type SVRCONN --channel APP.ORDERS --conname 2001:db8:1::7
expect 1 --config examples/policy/ --type SVRCONN --channel APP.ORDERS --conname 10.1.99.7
expect 1 --config examples/policy/ --type SVRCONN --channel CL.QM2 --conname 10.1.2.3
expect 0 --config examples/policy/ --type RCVR --channel QM42.TO.QM1 --conname 10.30.1.7 \
    --partner QM42 --mca-user mqm
expect 1 --config examples/policy/ --type RCVR --channel QM42.TO.QM1 --conname 10.30.1.7 \
    --partner QM43

echo
echo "== The policy's tests: each case of examples/policy/policy.tests offered to the exit"
echo "   as a dry run, all against one scratch copy of examples/policy/"
expect 0 --test examples/policy/policy.tests --config examples/policy/
cat > "$scratch/wrong.tests" <<'TESTS'
# a client from the test lab, expected (wrongly) to be admitted
type=SVRCONN channel=APP.ORDERS conname=10.1.99.7 expect=defined
type=RCVR channel=QM42.TO.QM1 conname=10.30.1.7 partner=QM42 expect=defined MCAUserIdentifier=app43
TESTS
expect 1 --test "$scratch/wrong.tests" --config examples/policy/

echo
echo "== One file checked in its place before it replaces the one there (a template's"
echo "   validate command): a receiver file whose Partner list uses ','"
printf '[QM42.TO.QM1]\nPartner = QM42,QM43\nMCAUser = app42\n' > "$scratch/new-receiver"
expect 0 --lint-file examples/policy/talvek.receiver.ini --config examples/policy/
expect 1 --lint-file "$scratch/new-receiver" --as talvek.receiver.ini --config examples/policy/

echo
echo "== The same policy in audit mode, at level V: lint reports AuditOnly, the settings"
echo "   show the policy keys, and the blocked client is admitted with a would-refuse line"
mkdir "$scratch/audit"
cp examples/policy/talvek.receiver.ini "$scratch/audit/"
sed -e 's/^#AuditOnly = Y/AuditOnly = Y/' -e 's/^LogMode = N/LogMode = V/' \
    examples/policy/talvek.ini > "$scratch/audit/talvek.ini"
expect 1 --lint "$scratch/audit"
expect 0 --config "$scratch/audit" --type SVRCONN --channel APP.ORDERS --conname 10.1.99.7

echo
echo "== The policy of examples/policy/ as channel authentication records, for every start"
echo "   of a channel: the receivers' naming standard has no channel profile (status 1)"
expect 1 --chlauth examples/policy/ --runcheck 10.1.99.7
echo "== The sample channels through the simulated queue manager with LogFormat = JSON and"
echo "   AuditOnly = Y, then the report of that log: what audit mode admitted that the"
echo "   policy refuses, to review before switching it off"
mkdir "$scratch/json"
cp examples/talvek.ini examples/talvek.receiver.ini "$scratch/json/"
printf 'LogFormat = JSON\nAuditOnly = Y\n' >> "$scratch/json/talvek.ini"
# The simulated queue manager's exit logs into qmsim's own work directory, and qmsim
# shows each line it logged, indented by four blanks: those lines are the log.
if "$build/qmsim" --module "$build/talvek" --home "$scratch/json" \
    --channels examples/channels.txt >"$scratch/json/qmsim.out" 2>/dev/null; then
  sed -n 's/^    //p' "$scratch/json/qmsim.out" >"$scratch/json/talvek.log"
  expect 0 --report "$scratch/json/talvek.log"
else
  echo "demo: the simulated queue manager failed" >&2
  failed=1
fi

exit $failed
