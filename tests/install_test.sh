#!/usr/bin/env bash
# install.sh with DESTDIR: the layout, modes and owners it leaves, an existing
# talvek.ini and directory left alone, and an uninstall that removes exactly what
# the install put there.
set -uo pipefail
script="$1/tools/install.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passes=0

check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then passes=$((passes + 1)); else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
mode_of() { stat -c %a "$1"; }
owner_of() { stat -c %U:%G "$1"; }

# A build directory with stand-ins for the built files.
build="$work/build"
mkdir -p "$build"
for f in talvek talvek-check lsexits; do echo "$f" >"$build/$f"; done

# ---- a fresh directory, EXITDIR without and with a final '/' ------------------------
for exitdir in /opt/exits /opt/exits/ /opt/exits//; do
  stage="$work/fresh"
  rm -rf "$stage"
  DESTDIR="$stage" TALVEK_INSTALL_USER=no-such-user sh "$script" install "$build" "$exitdir" >/dev/null
  dir="$stage/opt/exits"
  listing=$(cd "$stage" && find . -mindepth 1 | sort | tr '\n' ' ')
  check "layout for EXITDIR='$exitdir': $listing" [ "$listing" = \
    "./opt ./opt/exits ./opt/exits/.talvek-install ./opt/exits/lsexits ./opt/exits/talvek ./opt/exits/talvek-check ./opt/exits/talvek.ini.sample " ]
  for f in talvek talvek-check lsexits; do
    check "$f mode 755 for '$exitdir'" [ "$(mode_of "$dir/$f")" = 755 ]
    check "$f copied for '$exitdir'" cmp -s "$build/$f" "$dir/$f"
  done
  check "sample mode 644" [ "$(mode_of "$dir/talvek.ini.sample")" = 644 ]
  check "sample is examples/talvek.ini" cmp -s "$1/examples/talvek.ini" "$dir/talvek.ini.sample"
  check "created directory mode 755" [ "$(mode_of "$dir")" = 755 ]
  check "no talvek.ini created" [ ! -e "$dir/talvek.ini" ]

  DESTDIR="$stage" sh "$script" uninstall "$build" "$exitdir" >/dev/null
  check "uninstall of a fresh install leaves the staging root empty" \
    [ -z "$(ls -A "$stage")" ]
done

# ---- without lsexits built ----------------------------------------------------------
stage="$work/nolsexits"
mkdir -p "$work/build2"
cp "$build/talvek" "$build/talvek-check" "$work/build2/"
DESTDIR="$stage" sh "$script" install "$work/build2" /x >/dev/null
check "lsexits is skipped when not built" [ ! -e "$stage/x/lsexits" ] 
check "the module is installed without lsexits" [ -f "$stage/x/talvek" ]

# ---- an existing directory with a configuration and files of its own ------------------
stage="$work/existing"
dir="$stage/var/mqm/exits64"
mkdir -p "$dir"
chmod 0750 "$dir"
printf 'AllowRcvr = Y\n' >"$dir/talvek.ini"
touch -d '2020-01-02 03:04:05' "$dir/talvek.ini"
printf 'log\n' >"$dir/talvek.log"
printf 'old\n' >"$dir/talvek"
ini_before=$(stat -c '%s %Y %a' "$dir/talvek.ini")
dir_owner=$(owner_of "$dir")
if [ "$(id -u)" -eq 0 ] && id -u daemon >/dev/null 2>&1 && getent group daemon >/dev/null; then
  as_root=1
  user=daemon
else
  as_root=0
  user=no-such-user
fi
DESTDIR="$stage" TALVEK_INSTALL_USER=$user sh "$script" install "$build" >/dev/null
check "existing directory keeps its mode" [ "$(mode_of "$dir")" = 750 ]
check "existing directory keeps its owner" [ "$(owner_of "$dir")" = "$dir_owner" ]
check "existing talvek.ini untouched" [ "$(stat -c '%s %Y %a' "$dir/talvek.ini")" = "$ini_before" ]
check "an installed file replaces the old one" cmp -s "$build/talvek" "$dir/talvek"
check "no temporary file is left behind" [ -z "$(ls -A "$dir" | grep '\.new\.')" ]
if [ $as_root -eq 1 ]; then
  for f in talvek talvek-check lsexits talvek.ini.sample; do
    check "$f owned by $user:$user" [ "$(owner_of "$dir/$f")" = "$user:$user" ]
  done
  check "talvek.ini keeps its owner" [ "$(owner_of "$dir/talvek.ini")" = "$(id -un):$(id -gn)" ]
fi

DESTDIR="$stage" sh "$script" uninstall "$build" >/dev/null
left=$(ls -A "$dir" | tr '\n' ' ')
check "uninstall keeps the configuration and the log: $left" [ "$left" = "talvek.ini talvek.log " ]
check "uninstall keeps the directory's mode" [ "$(mode_of "$dir")" = 750 ]

# ---- created directories belong to the exit's user ------------------------------------
if [ $as_root -eq 1 ]; then
  stage="$work/owned"
  mkdir -p "$stage/opt"
  DESTDIR="$stage" TALVEK_INSTALL_USER=$user sh "$script" install "$build" /opt/mq/exits >/dev/null
  check "created directories owned by $user" \
    [ "$(owner_of "$stage/opt/mq"):$(owner_of "$stage/opt/mq/exits")" = "$user:$user:$user:$user" ]
  check "an existing parent keeps its owner" [ "$(owner_of "$stage/opt")" = "$(owner_of "$stage")" ]
fi

# ---- usage -------------------------------------------------------------------------------
sh "$script" bogus "$build" >/dev/null 2>&1
check "an unknown action is a usage error" [ $? -eq 2 ]

echo "install: $passes passed, $failures failed"
[ $failures -eq 0 ]
