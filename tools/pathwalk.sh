# Sourced by install.sh and put into the package's scripts; needs a function die.
# Refuses, as root, a path to the exit directory that someone else could bend:
# from / down, one component at a time, a symbolic link is refused unless root
# owns it (it then lies in a directory that only root can write, checked before
# it), and the directories it leads to are checked in the same way; a directory
# above the exit directory's parent must be root's and writable by no one else (a
# sticky, root-owned one such as /tmp is kept: no one else can rename what root
# has there). The parent itself may belong to the queue manager's user, as
# /var/mqm does: what that user can replace there is the exit directory, which
# enter_target refuses as a link. A missing component ends the walk: install
# makes it inside the last directory checked.
walk_path() {  # walk_path DIR [STAGE]: DIR, absolute, is the exit directory's parent;
  # a staging directory STAGE (DESTDIR) and what leads to it are the packager's and
  # are not checked, only the components below it
  [ "$(id -u)" -eq 0 ] || return 0
  if [ -n "${2:-}" ]; then
    [ -d "$2" ] || return 0
    walk_dirs "$1" yes "$2"
  else
    walk_dirs "$1" yes
  fi
}

walk_dirs() {  # walk_dirs DIR RELAX [START]: checks / (or from START on, START
  # itself not) and each directory down to DIR; DIR itself not with RELAX=yes
  local cur=${3:-/} rest comp next
  rest=${1#"${cur%/}"}
  rest=${rest#/}
  [ -n "${3:-}" ] || { [ -z "$rest" ] && [ "$2" = yes ]; } || check_dir /
  while [ -n "$rest" ]; do
    comp=${rest%%/*}
    case "$rest" in */*) rest=${rest#*/} ;; *) rest="" ;; esac
    next=${cur%/}/$comp
    if [ -L "$next" ]; then
      [ "$(stat -c %u -- "$next")" = 0 ] ||
        die "$next, on the way to the exit directory, is a symbolic link that root does not own"
      cur=$(realpath -e -- "$next") || die "$next, on the way to the exit directory, leads nowhere"
      if [ -z "$rest" ]; then walk_dirs "$cur" "$2"; else walk_dirs "$cur" no; fi
    elif [ -d "$next" ]; then
      cur=$next
      [ -z "$rest" ] && [ "$2" = yes ] || check_dir "$cur"
    elif [ -e "$next" ]; then
      die "$next, on the way to the exit directory, is not a directory"
    else
      return 0
    fi
  done
}

check_dir() {  # check_dir DIR: root's, and writable by no one else unless sticky
  local info uid gid mode
  info=$(stat -c '%u %g %a' -- "$1") || die "cannot look at $1"
  uid=${info%% *}
  gid=${info#* }
  gid=${gid%% *}
  mode=$((0${info##* }))
  [ "$uid" = 0 ] && { [ $((mode & 01000)) -ne 0 ] ||
    { [ $((mode & 002)) -eq 0 ] && { [ $((mode & 020)) -eq 0 ] || [ "$gid" = 0 ]; }; }; } ||
    die "$1, above the exit directory, can be changed by another user than root" \
      "(owner $(stat -c %U -- "$1"), mode $(stat -c %a -- "$1")), who could put a link" \
      "in the way that install follows"
}
