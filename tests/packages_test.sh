#!/usr/bin/env bash
# packages_test.sh BUILD_DIR SOURCE_DIR
# The packages of this build (CPack into a scratch directory) through their checks,
# and the rollout playbook with the .deb.
set -uo pipefail
build=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "packages: 0 passed, 1 failed"
  exit 1
fi
rc=0
bash "$src/packaging/check_packages.sh" "$work" "$src" || rc=1
bash "$src/examples/ansible/test_playbook.sh" "$(ls "$work"/talvek_*.deb)" || rc=1
exit $rc
