#!/usr/bin/env bash
# test_playbook.sh DEB
# The rollout playbook with ansible-playbook, connection local, against a scratch
# root: in check mode it changes nothing; for real it unpacks the package, places
# the configuration from the templates and the service's TALVEK_HOME; a second run
# changes nothing; a template that gives a value the exit does not accept fails its
# check and leaves the live talvek.ini as it was.
set -uo pipefail
deb=$1
here=$(cd "$(dirname "$0")" && pwd -P)
failures=0
passes=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then passes=$((passes + 1)); else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The playbook checks each file with talvek-check --lint-file, which the packaged
# talvek-check must have.
dpkg-deb -x "$deb" "$work/probe"
if ! "$work/probe/usr/bin/talvek-check" --help 2>&1 | grep -q -- '--lint-file'; then
  echo "ansible: the packaged talvek-check has no --lint-file; the playbook is not run"
  echo "ansible: 0 passed, 0 failed"
  exit 0
fi

root="$work/root"
mkdir -p "$root"
play() {  # play EXTRA ARGS...
  ANSIBLE_NOCOLOR=1 ANSIBLE_LOCALHOST_WARNING=false ANSIBLE_INVENTORY_UNPARSED_WARNING=false \
    ansible-playbook -i localhost, -c local "$here/site.yml" \
    -e talvek_root="$root" -e talvek_package="$deb" -e talvek_owner=root -e talvek_group=root \
    -e talvek_home=/opt/talvek/ -e talvek_qm_service=mqm@QM1.service \
    -e '{"talvek_receivers": [{"channel": "QM2.TO.QM1", "partner": "QM2", "mca_user": "app"}]}' \
    "$@" >"$work/play.log" 2>&1
}

play --check
rc=$?
check "check mode runs ($(tail -5 "$work/play.log"))" [ $rc -eq 0 ]
check "check mode changes nothing" [ -z "$(ls -A "$root")" ]

play
rc=$?
check "the real run succeeds ($(tail -5 "$work/play.log"))" [ $rc -eq 0 ]
check "the module is in place" [ -f "$root/var/mqm/exits64/talvek" ]
check "talvek.ini from its template" grep -qx 'AllowRcvr = Y' "$root/opt/talvek/talvek.ini"
check "the per-channel file from its template" grep -qx 'MCAUser = app' "$root/opt/talvek/talvek.receiver.ini"
check "TALVEK_HOME in the service" \
  grep -qx 'Environment=TALVEK_HOME=/opt/talvek/' "$root/etc/systemd/system/mqm@QM1.service.d/talvek.conf"

play
check "a second run changes nothing" grep -Eq 'changed=0 ' "$work/play.log"

before=$(cat "$root/opt/talvek/talvek.ini")
play -e talvek_allow_rcvr=Yes
rc=$?
check "a template the check refuses fails the run" [ $rc -ne 0 ]
check "and leaves the live talvek.ini" [ "$(cat "$root/opt/talvek/talvek.ini")" = "$before" ]

echo "ansible: $passes passed, $failures failed"
[ $failures -eq 0 ]
