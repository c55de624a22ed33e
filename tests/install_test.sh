#!/usr/bin/env bash
# install.sh: the layout, modes and owners it leaves (staged with DESTDIR, and as
# root into a real directory), an existing talvek.ini and directory left alone, an
# uninstall that removes exactly what the install put there, and, as root, an exit
# directory whose owner plants links and forges the install list.
set -uo pipefail
script="$1/tools/install.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The manual pages go below this directory (below DESTDIR when there is one), never
# into the system's.
export TALVEK_MANDIR="$work/man"
man_top=${work#/}
man_top=${man_top%%/*}
failures=0
passes=0

check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then passes=$((passes + 1)); else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
not() { ! "$@"; }
mode_of() { stat -c %a "$1"; }
owner_of() { stat -c %U:%G "$1"; }

# A build directory with stand-ins for the built files.
build="$work/build"
mkdir -p "$build"
for f in talvek talvek-check lsexits; do echo "$f" >"$build/$f"; done
# The built-in exit directory the build writes: EXITDIR when none is given.
printf '/var/mqm/exits64/\n' >"$build/exit-directory"

# ---- a fresh directory, EXITDIR without and with a final '/' ------------------------
for exitdir in /opt/exits /opt/exits/ /opt/exits//; do
  stage="$work/fresh"
  rm -rf "$stage"
  DESTDIR="$stage" TALVEK_INSTALL_USER=no-such-user sh "$script" install "$build" "$exitdir" >/dev/null
  dir="$stage/opt/exits"
  listing=$(cd "$stage" && find . -mindepth 1 -not -path "./$man_top" -not -path "./$man_top/*" | sort | tr '\n' ' ')
  for page in man1/talvek-check.1 man1/lsexits.1 man5/talvek.ini.5; do
    check "$page installed for '$exitdir'" cmp -s "$1/man/${page#*/}" "$stage$TALVEK_MANDIR/$page"
  done
  check "layout for EXITDIR='$exitdir': $listing" [ "$listing" = \
    "./opt ./opt/exits ./opt/exits/lsexits ./opt/exits/talvek ./opt/exits/talvek-check ./opt/exits/talvek.ini.sample " ]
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
check "no temporary file is left behind" [ -z "$(ls -A "$dir" | grep '\.talvek-install\.')" ]
# Staged: nothing is given to the exit's user, and the list holds no staging prefix.
for f in talvek talvek-check lsexits talvek.ini.sample; do
  check "staged $f keeps the installer's owner" [ "$(owner_of "$dir/$f")" = "$(id -un):$(id -gn)" ]
done
check "a staged install records nothing of this machine" [ ! -e "$dir/.talvek-install" ]

DESTDIR="$stage" sh "$script" uninstall "$build" >/dev/null
left=$(ls -A "$dir" | tr '\n' ' ')
check "uninstall keeps the configuration and the log: $left" [ "$left" = "talvek.ini talvek.log " ]
check "uninstall keeps the directory's mode" [ "$(mode_of "$dir")" = 750 ]

# ---- run directly, as its usage line says, without DESTDIR in the environment -------
(cd "$work" && mkdir -p direct && cd direct && cp -r "$build" b &&
  env -u DESTDIR "$script" install b rel/exits >out 2>err)
check "run directly: installed with a relative EXITDIR and no DESTDIR ($(cat "$work/direct/err"))" \
  cmp -s "$build/talvek" "$work/direct/rel/exits/talvek"
(cd "$work/direct" && env -u DESTDIR "$script" uninstall b rel/exits >/dev/null 2>&1)
check "run directly: uninstall removes what it made" [ ! -e "$work/direct/rel" ]

# ---- EXITDIR with blanks, quotes, glob and backslash characters, or a line feed ----------
mkdir -p "$work/odd/cwd"
for exitdir in '/opt/my exits/*?[x]' "/opt/q'\"\$x/-n" '/opt/a\nb\cc/%s \\/exits'; do
  stage="$work/odd/stage"
  rm -rf "$stage"
  (cd "$work/odd/cwd" && DESTDIR="$stage" sh "$script" install "$build" "$exitdir" >/dev/null 2>&1)
  check "odd EXITDIR '$exitdir': installed there" cmp -s "$build/talvek" "$stage$exitdir/talvek"
  check "odd EXITDIR '$exitdir': nothing made elsewhere" [ -z "$(ls -A "$work/odd/cwd")" ]
  (cd "$work/odd/cwd" && DESTDIR="$stage" sh "$script" uninstall "$build" "$exitdir" >/dev/null 2>&1)
  check "odd EXITDIR '$exitdir': uninstall removes what install made" [ -z "$(ls -A "$stage")" ]
done
(cd "$work/odd/cwd" && DESTDIR="$work/odd/nl" sh "$script" install "$build" "/opt/a
b/exits" >/dev/null 2>&1)
check "an EXITDIR holding a line feed is refused" [ $? -eq 1 ]
check "and nothing is made for it" test ! -e "$work/odd/nl" -a -z "$(ls -A "$work/odd/cwd")"
# Through make, whose recipe the directory must not break or run a command from.
if command -v make >/dev/null; then
  mkdir -p "$work/mk"
  ln -s "$build" "$work/mk/install"
  exitdir="/opt/a\"b\`touch $work/odd/INJECTED\`c d"
  for action in install uninstall; do
    env -u MAKEFLAGS -u MAKELEVEL make -s -C "$1" -o install-build "$action" BUILD="$work/mk" \
      DESTDIR="$work/odd/mk" EXITDIR="$exitdir" >/dev/null 2>&1
    check "make $action with a quote and a '\`' in EXITDIR" [ $? -eq 0 ]
    [ "$action" = uninstall ] ||
      check "make install puts the files there" cmp -s "$build/talvek" "$work/odd/mk$exitdir/talvek"
  done
  check "make runs nothing of EXITDIR" [ ! -e "$work/odd/INJECTED" ]
  check "make uninstall removes what install made" sh -c '[ -d "$1" ] && [ -z "$(ls -A "$1")" ]' _ "$work/odd/mk"
fi

# ---- make install EXITDIR=...: the module built with that directory built in ----------
# A real build of the module and tools: the module's default log file (the one
# path it holds whole) lies in EXITDIR, and no other exit directory is in it.
if command -v make >/dev/null && command -v cmake >/dev/null && command -v ninja >/dev/null; then
  env -u MAKEFLAGS -u MAKELEVEL make -s -C "$1" install BUILD="$work/realbuild" JOBS=2 \
    DESTDIR="$work/realinst" EXITDIR=/opt/exits >"$work/realbuild.log" 2>&1
  check "make install EXITDIR=/opt/exits builds and installs ($(tail -5 "$work/realbuild.log"))" \
    [ -f "$work/realinst/opt/exits/talvek" ]
  check "the installed module's built-in log file is /opt/exits/talvek.log" \
    env LC_ALL=C grep -aq '/opt/exits/talvek\.log' "$work/realinst/opt/exits/talvek"
  check "the installed module names no other log file" [ "$(LC_ALL=C grep -ao '[ -~]*talvek\.log' \
    "$work/realinst/opt/exits/talvek" | sort -u)" = /opt/exits/talvek.log ]
  check "the installed talvek-check defaults to /opt/exits/" \
    sh -c '"$1" --help | grep -qF "/opt/exits/)"' _ "$work/realinst/opt/exits/talvek-check"
  check "a relative EXITDIR cannot become the module's directory" \
    not env -u MAKEFLAGS -u MAKELEVEL make -s -C "$1" install-build BUILD="$work/realbuild" \
    JOBS=2 EXITDIR=rel/exits >/dev/null 2>&1
fi

# ---- the exit directory renamed and replaced by a link while install works in it ------
# Stand-ins for mv and chown on PATH run the commands SWAP once, after the first call
# whose words match the pattern HOOK_WHEN.
mkdir -p "$work/hook"
for c in mv chown; do
  printf '%s\n' '#!/bin/sh' 'command -p "${0##*/}" "$@" || exit' \
    'case "${0##*/} $*" in $HOOK_WHEN) [ -e "$work/hook/done" ] || { : >"$work/hook/done"; sh -c "$SWAP"; } ;; esac' \
    >"$work/hook/$c"
  chmod 0755 "$work/hook/$c"
done
hooked() {  # hooked PATTERN SWAP COMMAND...
  local when=$1 swap=$2; shift 2
  rm -f "$work/hook/done"
  PATH="$work/hook:$PATH" HOOK_WHEN=$when SWAP=$swap work=$work "$@"
}
mkdir -p "$work/swap/qm/exits" "$work/swap/elsewhere"
hooked "mv * ../.talvek-install" \
  "mv '$work/swap/qm/exits' '$work/swap/qm/moved' && ln -s '$work/swap/elsewhere' '$work/swap/qm/exits'" \
  env TALVEK_INSTALL_USER=no-such-user sh "$script" install "$build" "$work/swap/qm/exits" >/dev/null 2>&1
check "a directory swapped after the files are in place: the install succeeds" [ $? -eq 0 ]
check "its private directory is removed from the directory it worked in" \
  [ -z "$(ls -A "$work/swap/qm/moved" | grep '^\.talvek-install\.')" ]
check "nothing is done through the link" [ -z "$(ls -A "$work/swap/elsewhere")" ]

# ---- the closing message --------------------------------------------------------------
msg=$(DESTDIR="$work/msg" sh "$script" install "$build" /x 2>&1)
check "the closing message warns that the default suppresses cluster channels" \
  sh -c 'printf "%s" "$1" | tr "\n" " " | grep -q "AllowClusSdr and.*AllowClusRcvr left at their default N.*suppresses this.*cluster-sender and cluster-receiver channels.*cannot start"' _ "$msg"

# ---- as root into a real directory: owners, and the exit's user -----------------------
if [ $as_root -eq 1 ]; then
  chmod 0755 "$work"  # so that the exit's user can enter what lies below
  real="$work/real"
  mkdir -p "$real/opt"
  err=$(TALVEK_INSTALL_USER=$user sh "$script" install "$build" "$real/opt/mq/exits" 2>&1 >/dev/null)
  check "no warning for a user who can enter the directory: $err" [ -z "$err" ]
  for f in talvek talvek-check lsexits talvek.ini.sample; do
    check "$f owned by $user:$user" [ "$(owner_of "$real/opt/mq/exits/$f")" = "$user:$user" ]
  done
  check "the created exit directory is $user's, the one made above it root's" \
    [ "$(owner_of "$real/opt/mq"):$(owner_of "$real/opt/mq/exits")" = "root:root:$user:$user" ]
  check "an existing parent keeps its owner" [ "$(owner_of "$real/opt")" = "root:root" ]
  check "the install list stays root's" [ "$(owner_of "$real/opt/mq/exits/.talvek-install")" = "root:root" ]
  sh "$script" uninstall "$build" "$real/opt/mq/exits" >/dev/null
  check "uninstall removes the directories install made" [ -z "$(ls -A "$real/opt")" ]

  err=$(TALVEK_INSTALL_USER=no-such-user sh "$script" install "$build" "$real/nouser" 2>&1 >/dev/null)
  check "root without the exit's user says so: $err" \
    sh -c 'printf "%s" "$1" | grep -q "there is no user '"'no-such-user'"'"' _ "$err"
  check "and still installs" [ -f "$real/nouser/talvek" ]

  mkdir -m 0700 "$real/closed"
  err=$(TALVEK_INSTALL_USER=$user sh "$script" install "$build" "$real/closed/exits" 2>&1 >/dev/null)
  check "a directory the exit's user cannot enter is named: $err" \
    sh -c 'printf "%s" "$1" | grep -q "cannot enter $2, so a queue manager"' _ "$err" "$real/closed"
fi

# ---- as root: links planted by the exit directory's owner -----------------------------
if [ $as_root -eq 1 ]; then
  base="$work/planted"
  mkdir -p "$base/exits" "$base/rootdir"
  victim="$base/victim"
  printf 'precious\n' >"$victim"
  chmod 0600 "$victim"
  victim_before=$(stat -c '%s %a %U:%G %Y' "$victim")
  ex="$base/exits"
  chown "$user:$user" "$ex"
  # The names earlier installs wrote through, and the installed names themselves.
  ln -s "$victim" "$ex/.talvek-install.new"
  for pid in $(seq $$ $(($$ + 40))); do ln -s "$victim" "$ex/.talvek.new.$pid"; done
  ln -s "$victim" "$ex/talvek-check"
  ln -s "$base/rootdir" "$ex/lsexits"
  ln -s "$victim" "$ex/.talvek-install"
  TALVEK_INSTALL_USER=$user sh "$script" install "$build" "$ex" >/dev/null 2>&1
  check "planted links: the install succeeds" cmp -s "$build/talvek" "$ex/talvek"
  check "planted links: the target file is untouched" [ "$(stat -c '%s %a %U:%G %Y' "$victim")" = "$victim_before" ]
  check "planted links: nothing lands in a linked directory" [ -z "$(ls -A "$base/rootdir")" ]
  for f in talvek-check lsexits .talvek-install; do
    check "planted links: $f is now a regular file" sh -c '[ -f "$1" ] && [ ! -L "$1" ]' _ "$ex/$f"
  done

  # Directories that install makes: once the first is the exit's user's, that user
  # may swap it for a link before the next one is made in it.
  mkdir -p "$base/made/qm" "$base/made/rootdir"
  chown "$user:$user" "$base/made/qm"
  hooked "chown *" "mv '$base/made/qm/a' '$base/made/qm/moved' && ln -s '$base/made/rootdir' '$base/made/qm/a'" \
    env TALVEK_INSTALL_USER=$user sh "$script" install "$build" "$base/made/qm/a/b/exits" >/dev/null 2>&1
  check "nothing is made in a directory a swapped link leads to" [ -z "$(ls -A "$base/made/rootdir")" ]

  # An exit directory that is itself a link, unless named so on purpose.
  mkdir -p "$base/realdir"
  ln -s "$base/realdir" "$base/linked"
  TALVEK_INSTALL_USER=$user sh "$script" install "$build" "$base/linked" >/dev/null 2>&1
  check "an exit directory that is a link is refused" [ $? -eq 1 ]
  check "nothing is installed through it" [ -z "$(ls -A "$base/realdir")" ]
  TALVEK_EXITDIR_LINK=yes TALVEK_INSTALL_USER=$user sh "$script" install "$build" "$base/linked" >/dev/null 2>&1
  check "a link named on purpose is used" [ -f "$base/realdir/talvek" ]
  sh "$script" uninstall "$build" "$base/linked" >/dev/null 2>&1
  check "uninstall refuses the link too" [ $? -eq 1 ]
  check "and removes nothing behind it" [ -f "$base/realdir/talvek" ]

  # Uninstall: links at the installed names stay, and so do their targets.
  ln -sf "$victim" "$ex/talvek"
  sh "$script" uninstall "$build" "$ex" >/dev/null 2>&1
  check "uninstall leaves a link at an installed name" [ -L "$ex/talvek" ]
  check "uninstall leaves the link's target" [ "$(stat -c '%s %a %U:%G %Y' "$victim")" = "$victim_before" ]
fi

# ---- as root: links and other users' directories above the exit directory -----------
if [ $as_root -eq 1 ]; then
  base="$work/above"
  mkdir -p "$base/rootdir/sub" "$base/realvar" "$base/qmowned" "$base/users/real"
  chown "$user:$user" "$base/qmowned" "$base/users"
  printf 'root file\n' >"$base/rootdir/sub/talvek"
  mkdir -p "$base/userlink"
  chown "$user:$user" "$base/userlink"
  ln -s "$base/rootdir" "$base/userlink/qm"
  chown -h "$user:$user" "$base/userlink/qm"
  ln -s "$base/realvar" "$base/varlink"
  ln -s "$base/users/real" "$base/viauser"
  mkdir -p "$base/users/real/exits"
  # path to install into | whether it is refused | where the files land
  while IFS='|' read -r what exitdir refused landed; do
    TALVEK_INSTALL_USER=$user sh "$script" install "$build" "$base/$exitdir" >/dev/null 2>"$work/above.err"
    rc=$?
    if [ "$refused" = yes ]; then
      check "$what: refused ($rc: $(cat "$work/above.err"))" [ $rc -eq 1 ]
      check "$what: names the component" grep -q "on the way to the exit directory\|above the exit directory" "$work/above.err"
    else
      check "$what: installed ($rc: $(cat "$work/above.err"))" cmp -s "$build/talvek" "$base/$landed/talvek"
    fi
  done <<EOF_CASES
a link of the exit directory's user above it|userlink/qm/sub|yes|
a directory of another user above the parent|users/real/exits|yes|
a root-owned link into another user's directory|viauser/exits|yes|
a root-owned link above, to root's directories|varlink/exits64|no|realvar/exits64
a parent of the queue manager's user, as /var/mqm|qmowned/exits64|no|qmowned/exits64
EOF_CASES
  # Staged below a directory of another user (a packager's tree): only what lies
  # below DESTDIR is checked.
  DESTDIR="$base/users/stage" sh "$script" install "$build" /var/mqm/exits64 >/dev/null 2>"$work/above.err"
  check "a DESTDIR below another user's directory is the packager's ($(cat "$work/above.err"))" \
    [ -f "$base/users/stage/var/mqm/exits64/talvek" ]
  check "nothing is written through the user's link" [ "$(cat "$base/rootdir/sub/talvek")" = "root file" ]
  check "the refused paths get nothing" [ -z "$(ls -A "$base/users/real/exits")" ]
  # The same rule on uninstall: a link put above the exit directory after install.
  mkdir -p "$base/later/qm"
  TALVEK_INSTALL_USER=$user sh "$script" install "$build" "$base/later/qm/a/exits" >/dev/null 2>&1
  chown "$user:$user" "$base/later/qm"
  mv "$base/later/qm/a" "$base/later/qm/moved"
  mkdir -p "$base/rootdir/exits" && cp "$build/talvek" "$base/rootdir/exits/talvek"
  ln -s "$base/rootdir" "$base/later/qm/a"
  sh "$script" uninstall "$build" "$base/later/qm/a/exits" >/dev/null 2>&1
  check "uninstall through a link of another user's directory is refused" [ $? -eq 1 ]
  check "and removes nothing of root's" [ -f "$base/rootdir/exits/talvek" ]
fi

# ---- as root: forged install lists -----------------------------------------------------
if [ $as_root -eq 1 ]; then
  base="$work/forged"
  ex="$base/qm/exits"
  mkdir -p "$ex" "$base/rootdir" "$base/rootdir2"
  chown "$user:$user" "$base/qm" "$ex"
  printf 'mine\n' >"$ex/precious"
  rootid=$(stat -c %d:%i "$base/rootdir")
  qmid=$(stat -c %d:%i "$base/qm")
  exid=$(stat -c %d:%i "$ex")
  header="# talvek install list: directories made, as 'd DEVICE:INODE PATH'"
  forge() {  # forge OWNER LINE...: the install list as the directory's owner writes it
    local owner=$1; shift
    rm -f "$ex/.talvek-install"
    printf '%s\n' "$header" "$@" >"$ex/.talvek-install"
    chown "$owner" "$ex/.talvek-install"
  }
  # Lines of the old form and of the new, naming root's directories, names with a
  # directory part, and a file of the directory that install never puts there.
  forge "$user:$user" "d $base/rootdir" "d $rootid $base/rootdir" "d $base/rootdir2" \
    "f precious" "f ../precious" "d $qmid $base/qm" "d $exid $ex"
  sh "$script" uninstall "$build" "$ex" >/dev/null 2>&1
  check "a forged d line leaves root's directories" test -d "$base/rootdir" -a -d "$base/rootdir2"
  check "a forged f line leaves the file" [ -f "$ex/precious" ]
  rm -f "$ex/precious"
  forge "$user:$user" "d $exid $ex"
  sh "$script" uninstall "$build" "$ex" >/dev/null 2>&1
  check "a list of the directory's owner removes no directory" [ -d "$ex" ]
  # A list of root's that its group, or anyone, may write is not trusted.
  for perm in 0664 0646; do
    forge root:root "d $exid $ex"
    chmod "$perm" "$ex/.talvek-install"
    sh "$script" uninstall "$build" "$ex" >/dev/null 2>&1
    check "a list of mode $perm removes no directory" [ -d "$ex" ]
  done
  # A directory under a recorded path that is not the recorded one (made anew since,
  # here: another directory's device and inode recorded) stays.
  rootid2=$(stat -c %d:%i "$base/rootdir2")
  forge root:root "d $rootid2 $ex"
  sh "$script" uninstall "$build" "$ex" >/dev/null 2>&1
  check "a directory other than the recorded one stays" [ -d "$ex" ]
  # A list of root's own still names only directories on the way to the exit directory.
  forge root:root "d $rootid $base/rootdir" "d $exid $ex"
  sh "$script" uninstall "$build" "$ex" >/dev/null 2>&1
  check "a directory off the exit directory's path stays" [ -d "$base/rootdir" ]
  check "a recorded exit directory that is empty goes" [ ! -e "$ex" ]
fi

# ---- usage -------------------------------------------------------------------------------
sh "$script" bogus "$build" >/dev/null 2>&1
check "an unknown action is a usage error" [ $? -eq 2 ]

echo "install: $passes passed, $failures failed"
[ $failures -eq 0 ]
