#!/bin/sh
# Installs or removes the talvek exit module and its programs in the exit directory.
#
#   install.sh install   BUILD_DIR [EXITDIR]
#   install.sh uninstall BUILD_DIR [EXITDIR]
#
# EXITDIR (a final '/' or none) defaults to the built-in exit directory of the build,
# which the build writes into BUILD_DIR/exit-directory; DESTDIR, when set, is
# put in front of it (EXITDIR must then be absolute). Installed: talvek,
# talvek-check, lsexits (when it was built) and the sample configuration as
# talvek.ini.sample, and the manual pages below TALVEK_MANDIR. An existing talvek.ini is never touched and none is created,
# so a fresh install refuses every automatic definition until the administrator
# writes one.
#
# Run as root without DESTDIR on a machine that has the user named by
# TALVEK_INSTALL_USER (default mqm), the files and every directory this script
# creates belong to that user and its group (the group of the same name, else the
# user's own); a directory that already exists keeps its owner and mode. With
# DESTDIR nothing is given away: the staged tree belongs to whoever runs the
# script, and the package sets the owners. Files are group- and world-readable.
#
# The exit directory belongs to the queue manager's user, who may plant links and
# files in it at any time; as root this script therefore
#   - refuses a path to the exit directory with a link that root does not own, or
#     with a directory above the exit directory's parent that another user can
#     change (walk_path), and leaves the directories it makes above the exit
#     directory to root;
#   - refuses an exit directory that is itself a symbolic link, unless
#     TALVEK_EXITDIR_LINK=yes names that on purpose (make ... EXITDIR_LINK=yes);
#   - works inside the directory it has entered, never through its name again;
#   - makes missing directories each inside the one before, and gives the exit
#     directory (only it) to the exit's user once all are made;
#   - builds every file in a fresh private directory (mktemp -d, mode 0700) made
#     inside the exit directory, where no one else can plant anything, and renames
#     it into place, so that nothing is ever written, chmodded or chowned through
#     a name the directory's owner controls, and a queue manager that has the
#     module mapped keeps its old copy intact;
#   - removes on uninstall only its own fixed names, and only regular files
#     directly in the exit directory (a link or a directory there stays).
#
# install records the directories it made in .talvek-install, each with its device
# and inode; not in a staged (DESTDIR) install, whose uninstall removes the
# directories on the way to the exit directory once they are empty. uninstall
# removes a recorded directory, once empty, only when that list can be trusted
# (a regular file of the user
# running uninstall, writable by no one else) and the directory is the exit
# directory or one that leads to it, with the recorded device and inode.
set -eu
umask 022

# Prints its arguments as one line, as they are: the shell's echo would take a
# backslash in a path for an escape.
say() {
  printf '%s\n' "$*"
}

usage() {
  say "usage: $0 install|uninstall BUILD_DIR [EXITDIR]" >&2
  exit 2
}

die() {
  say "$0: $*" >&2
  exit 1
}

warn() {
  say "$0: warning: $*" >&2
}

[ $# -ge 2 ] && [ $# -le 3 ] || usage
action=$1
build=$2
exitdir=${3:-}
if [ -z "$exitdir" ] && [ -f "$build/exit-directory" ]; then
  exitdir=$(sed -n 1p "$build/exit-directory")
fi
case "$action" in install | uninstall) ;; *) usage ;; esac
[ -n "$exitdir" ] || usage
destdir=${DESTDIR:-}
newline='
'
# The install list holds one directory a line.
case "$exitdir$destdir" in
  *"$newline"*) die "EXITDIR and DESTDIR cannot hold a line feed" ;;
esac
# One final '/' or none: the directory itself; a run of '/' is one.
exitdir=$(printf '%s\n' "$exitdir" | tr -s /)
while [ "${#exitdir}" -gt 1 ] && [ "${exitdir%/}" != "$exitdir" ]; do exitdir=${exitdir%/}; done
case "$exitdir" in
  /*) ;;
  *)
    [ -z "$destdir" ] || die "EXITDIR must be absolute with DESTDIR: $exitdir"
    exitdir="$(pwd -P)/$exitdir"
    ;;
esac
case "$destdir" in "" | /*) ;; *) destdir="$(pwd -P)/$destdir" ;; esac
destdir=${destdir%/}
target="$destdir$exitdir"
here=$(cd -P "$(dirname "$0")" && pwd -P)
sample="$here/../examples/talvek.ini"

# Everything install puts into the exit directory, and nothing else is removed.
names="talvek talvek-check lsexits talvek.ini.sample"
# The manual pages, below TALVEK_MANDIR (default /usr/local/share/man; DESTDIR in
# front of it), a directory of root's: each written under a temporary name and
# renamed into place.
mandir=${TALVEK_MANDIR:-/usr/local/share/man}
case "$mandir" in /*) ;; *) die "TALVEK_MANDIR must be absolute: $mandir" ;; esac
man_pages="man1/talvek-check.1 man1/lsexits.1 man5/talvek.ini.5"

install_man() {
  for page in $man_pages; do
    d="$destdir$mandir/${page%/*}"
    mkdir -p -- "$d"
    tmp="$d/.${page#*/}.new.$$"
    cp -- "$here/../man/${page#*/}" "$tmp"
    chmod 0644 "$tmp"
    mv -f -T -- "$tmp" "$destdir$mandir/$page"
    say "installed $destdir$mandir/$page"
  done
}

uninstall_man() {
  for page in $man_pages; do
    f="$destdir$mandir/$page"
    if [ -f "$f" ] && [ ! -L "$f" ]; then rm -f -- "$f" && say "removed $f"; fi
    # Staged: the directories below DESTDIR go once empty.
    if [ -n "$destdir" ]; then
      p=${page%/*}
      p=$mandir/$p
      while [ "$p" != / ] && rmdir -- "$destdir$p" 2>/dev/null; do p=$(dirname -- "$p"); done
    fi
  done
}
list=.talvek-install
list_header="# talvek install list: directories made, as 'd DEVICE:INODE PATH'"

# Enters $target (cd), refusing a symbolic link unless TALVEK_EXITDIR_LINK=yes, and
# makes sure that the directory entered is the one the name stands for.
enter_target() {
  linked=no
  if [ -L "$target" ]; then
    [ "${TALVEK_EXITDIR_LINK:-}" = yes ] ||
      die "$target is a symbolic link; set TALVEK_EXITDIR_LINK=yes (make EXITDIR_LINK=yes) to use it"
    linked=yes
  fi
  cd -P -- "$target" || die "cannot enter $target"
  target_id=$(stat -c %d:%i .)
  # The name may have been replaced between the test and the cd.
  if [ "$linked" = no ] && [ -L "$target" ]; then die "$target was replaced by a symbolic link"; fi
  [ "$(stat -L -c %d:%i -- "$target")" = "$target_id" ] || die "$target changed while it was entered"
}

# walk_path: the path to the exit directory, checked from / (pathwalk.sh, which the
# package's scripts carry too).
. "$here/pathwalk.sh"

# Whether USER may search every directory from / down to DIR (mode bits; ACLs are
# not read).
user_can_enter() {  # user_can_enter USER DIR
  u_id=$(id -u "$1")
  u_groups=" $(id -G "$1") "
  d=$2
  while :; do
    d_info=$(stat -L -c '%u %g %a' -- "$d") || return 1
    d_uid=${d_info%% *}
    d_rest=${d_info#* }
    d_gid=${d_rest%% *}
    d_mode=$((0${d_rest#* }))
    if [ "$u_id" -eq 0 ]; then
      bit=0
    elif [ "$d_uid" = "$u_id" ]; then
      bit=$((d_mode & 0100))
    else
      case "$u_groups" in
        *" $d_gid "*) bit=$((d_mode & 010)) ;;
        *) bit=$((d_mode & 01)) ;;
      esac
    fi
    [ "$u_id" -eq 0 ] || [ "$bit" -ne 0 ] || { blocked=$d; return 1; }
    [ "$d" != / ] || return 0
    d=$(dirname -- "$d")
  done
}

# "trusted" and the directory lines of the install list in the current directory,
# when the list can be trusted: a regular file with one link, of the user running
# this script, writable by no one else, starting with the list's header. Only
# "untrusted" for any other list, nothing when there is none.
trusted_dirs() {
  [ -e "./$list" ] || [ -L "./$list" ] || return 0
  if [ ! -f "./$list" ] || [ -L "./$list" ]; then
    say untrusted
    return 0
  fi
  exec 4<"./$list"
  # The properties of the file actually opened, not of the name.
  info=$(stat -L -c '%u %h %a' /dev/fd/4)
  i_uid=${info%% *}
  i_rest=${info#* }
  i_links=${i_rest%% *}
  i_mode=$((0${i_rest#* }))
  if [ "$i_uid" = "$(id -u)" ] && [ "$i_links" -eq 1 ] && [ $((i_mode & 022)) -eq 0 ] &&
    IFS= read -r first <&4 && [ "$first" = "$list_header" ]; then
    say trusted
    grep '^d ' <&4 || true
  else
    say untrusted
  fi
  exec 4<&-
}

# Whether PATH is the exit directory or one of the directories leading to it.
on_exit_path() {
  case "$1" in
    /*/.. | /*/../* | /*/. | /*/./* | *//*) return 1 ;;
  esac
  [ "$1" = "$exitdir" ] && return 0
  case "$exitdir" in "$1"/*) return 0 ;; esac
  return 1
}

# Makes the missing directories of $exitdir below $destdir, each mode 0755, and
# prints a list line for each. The first is made in its parent and entered and
# checked, every other one inside it, so that no one else can put anything in the
# place of the next; only then is the exit directory given to $owner. DESTDIR
# itself and what leads to it are made as needed and not recorded.
make_dirs() {
  if [ -n "$destdir" ] && [ ! -d "$destdir" ]; then mkdir -p -- "$destdir"; fi
  missing=""
  p=$exitdir
  while [ "$p" != / ] && [ ! -d "$destdir$p" ] && [ ! -L "$destdir$p" ]; do
    missing="$p${missing:+$newline$missing}"
    p=$(dirname -- "$p")
  done
  [ -n "$missing" ] || return 0
  top=${missing%%"$newline"*}
  cd -P -- "$destdir$p" || die "cannot enter $destdir$p"
  parent_id=$(stat -c %d:%i .)
  mkdir -m 0755 -- "./${top##*/}"  # fails on anything in its place, links included
  cd -P -- "./${top##*/}"
  [ "$(stat -c '%u %h' .)" = "$(id -u) 2" ] && [ -z "$(ls -A .)" ] &&
    [ "$(stat -c %d:%i ..)" = "$parent_id" ] || die "$destdir$top was replaced while it was made"
  say "$missing" | while IFS= read -r p; do
    rel=.${p#"$top"}
    [ "$rel" = . ] || mkdir -m 0755 -- "$rel"
    say "d $(stat -c %d:%i -- "$rel") $p"
  done
  # Only the exit directory: the directories made above it stay root's, so that its
  # user cannot later put a link in the way (walk_path).
  [ -z "$owner" ] || chown -h -- "$owner" ".${exitdir#"$top"}"
}

priv=""
in_priv=no
# Removes the private directory and whatever is left in it.
cleanup() {
  if [ "$in_priv" = yes ]; then
    for n in $names "$list"; do rm -f -- "./$n"; done
    cd -P .. && in_priv=no
  fi
  if [ -n "$priv" ] && [ "$in_priv" = no ]; then rmdir -- "$priv" 2>/dev/null || true; fi
}

# Makes the private directory in the exit directory and enters it: made by mktemp
# under a fresh name, mode 0700, and checked after the cd to be ours, empty, and
# inside the exit directory.
enter_private() {
  priv=$(mktemp -d ./.talvek-install.XXXXXX) || die "cannot make a directory in $target"
  priv=${priv#./}
  cd -P -- "$priv" || die "cannot enter $target/$priv"
  in_priv=yes
  [ "$(stat -c '%u %a %h' .)" = "$(id -u) 700 2" ] && [ -z "$(ls -A .)" ] &&
    [ "$(stat -c %d:%i ..)" = "$target_id" ] || die "$target/$priv was replaced while it was entered"
}

put() {  # put SOURCE NAME MODE: a copy made privately, renamed into the exit directory
  cp -- "$1" "./$2"
  chmod "$3" "./$2"
  [ -z "$owner" ] || chown -h -- "$owner" "./$2"
  # -T: a directory (or a link to one) of that name is an error, never a destination.
  mv -f -T -- "./$2" "../$2"
  say "installed $target/$2"
}

do_install() {
  case "$build" in /*) ;; *) build="$(pwd -P)/$build" ;; esac
  [ -f "$build/talvek" ] || die "$build/talvek is not built"
  [ -f "$build/talvek-check" ] || die "$build/talvek-check is not built"
  user=${TALVEK_INSTALL_USER:-mqm}
  owner=""
  if [ -z "$destdir" ] && [ "$(id -u)" -eq 0 ]; then
    if id -u "$user" >/dev/null 2>&1; then
      group=$user
      getent group "$user" >/dev/null 2>&1 || group=$(id -gn "$user")
      owner="$user:$group"
    else
      warn "there is no user '$user' (TALVEK_INSTALL_USER): everything installed stays" \
        "owned by root; the queue manager's user must be able to read it"
    fi
  fi
  walk_path "$(dirname -- "$target")" "$destdir"
  created=$(make_dirs)
  enter_target
  if [ -n "$owner" ] && ! user_can_enter "$user" "$(pwd -P)"; then
    warn "the user '$user' cannot enter $blocked, so a queue manager running as" \
      "'$user' cannot load the exit from $target"
  fi
  earlier=$(trusted_dirs | sed -n '2,$p')
  trap cleanup EXIT
  trap 'exit 1' HUP INT TERM
  enter_private
  put "$build/talvek" talvek 0755
  put "$build/talvek-check" talvek-check 0755
  if [ -f "$build/lsexits" ]; then put "$build/lsexits" lsexits 0755; fi
  put "$sample" talvek.ini.sample 0644
  # A staged tree carries no record of this machine's directories (their devices
  # and inodes): uninstall with DESTDIR needs none.
  if [ -z "$destdir" ]; then
    {
      say "$list_header"
      # Directories recorded by an earlier install stay recorded.
      if [ -n "$earlier" ]; then say "$earlier"; fi
      if [ -n "$created" ]; then say "$created"; fi
    } >"./$list"
    chmod 0644 "./$list"
    mv -f -T -- "./$list" "../$list"
  fi
  cd -P ..
  in_priv=no
  rmdir -- "$priv"
  priv=""
  trap - EXIT HUP INT TERM

  install_man
  if [ ! -e ./talvek.ini ]; then
    say "no $target/talvek.ini: every automatic definition is refused until one is written" \
      "(see talvek.ini.sample)"
  fi
  if [ -n "$destdir" ]; then
    say "staged below $destdir: nothing was given to '${TALVEK_INSTALL_USER:-mqm}';" \
      "the package sets the owners"
  fi
  cat <<'EOF'

*** CLUSTER CHANNELS: with CHADEXIT set to this exit and AllowClusSdr and
*** AllowClusRcvr left at their default N in talvek.ini, the exit suppresses this
*** queue manager's cluster-sender and cluster-receiver channels, and a suppressed
*** channel cannot start. In a cluster, set AllowClusSdr = Y and AllowClusRcvr = Y
*** (and check with talvek-check --lint) before you set CHADEXIT.
EOF
}

do_uninstall() {
  if [ ! -e "$target" ] && [ ! -L "$target" ]; then
    say "$0: $target does not exist; nothing removed" >&2
    return 0
  fi
  walk_path "$(dirname -- "$target")" "$destdir"
  enter_target
  dirs=$(trusted_dirs)
  case "$dirs" in
    untrusted)
      dirs=""
      warn "$target/$list is not a list that this user alone wrote; no directory is removed"
      ;;
    *) dirs=$(say "$dirs" | sed -n '2,$p') ;;
  esac
  for n in $names "$list"; do
    if [ -L "./$n" ]; then
      warn "left $target/$n in place: a symbolic link, not a file install put there"
    elif [ -f "./$n" ]; then
      rm -f -- "./$n"
      say "removed $target/$n"
    elif [ -e "./$n" ]; then
      warn "left $target/$n in place: not a regular file"
    fi
  done
  cd /
  # Deepest first; a directory that still holds anything (talvek.ini, logs) stays.
  if [ -n "$dirs" ]; then
    say "$dirs" | sort -r -k3 | while IFS= read -r line; do
      rest=${line#d }
      id=${rest%% *}
      p=${rest#* }
      on_exit_path "$p" || continue
      [ -d "$destdir$p" ] && [ ! -L "$destdir$p" ] || continue
      [ "$(stat -c %d:%i -- "$destdir$p")" = "$id" ] || continue
      if rmdir -- "$destdir$p" 2>/dev/null; then say "removed $destdir$p"; fi
    done
  fi
  # Staged: the tree below DESTDIR is the installer's own, so each directory on the
  # way to the exit directory goes once empty, the deepest first.
  if [ -n "$destdir" ]; then
    p=$exitdir
    while [ "$p" != / ] && [ -d "$destdir$p" ] && [ ! -L "$destdir$p" ] &&
      rmdir -- "$destdir$p" 2>/dev/null; do
      say "removed $destdir$p"
      p=$(dirname -- "$p")
    done
  fi
  uninstall_man
}

case "$action" in
  install) do_install ;;
  uninstall) do_uninstall ;;
esac
