#!/bin/sh
# Installs or removes the talvek exit module and its programs in the exit directory.
#
#   install.sh install   BUILD_DIR [EXITDIR]
#   install.sh uninstall BUILD_DIR [EXITDIR]
#
# EXITDIR defaults to /var/mqm/exits64 (a final '/' or none); DESTDIR, when set, is
# put in front of it. Installed: talvek, talvek-check, lsexits (when it was built)
# and the sample configuration as talvek.ini.sample. An existing talvek.ini is
# never touched and none is created, so a fresh install refuses every automatic
# definition until the administrator writes one.
#
# Run as root on a machine that has the user and group named by TALVEK_INSTALL_USER
# (default mqm), the files and every directory this script creates belong to them;
# a directory that already exists keeps its owner and mode. Files are group- and
# world-readable. Each file is copied beside its destination and renamed over it, so
# a queue manager that has the module mapped keeps its old copy intact.
#
# install records what it put there in .talvek-install; uninstall removes exactly
# those files, and the directories install created once they are empty.
set -eu

usage() {
  echo "usage: $0 install|uninstall BUILD_DIR [EXITDIR]" >&2
  exit 2
}

[ $# -ge 2 ] && [ $# -le 3 ] || usage
action=$1
build=$2
exitdir=${3:-/var/mqm/exits64}
[ -n "$exitdir" ] || usage
# One final '/' or none: the directory itself.
while [ "${#exitdir}" -gt 1 ] && [ "${exitdir%/}" != "$exitdir" ]; do exitdir=${exitdir%/}; done
target="${DESTDIR:-}$exitdir"
manifest="$target/.talvek-install"
here=$(cd "$(dirname "$0")" && pwd)
sample="$here/../examples/talvek.ini"

owner=""
user=${TALVEK_INSTALL_USER:-mqm}
if [ "$(id -u)" -eq 0 ] && id -u "$user" >/dev/null 2>&1 && getent group "$user" >/dev/null 2>&1; then
  owner="$user:$user"
fi

# Creates the missing directories of $target from the top, printing each one made.
make_dirs() {
  missing=""
  d=$target
  while [ ! -d "$d" ]; do
    missing="$d${missing:+
$missing}"
    parent=$(dirname "$d")
    [ "$parent" != "$d" ] || break
    d=$parent
  done
  [ -n "$missing" ] || return 0
  echo "$missing" | while IFS= read -r dir; do
    mkdir -m 0755 "$dir"
    # The staging root and what leads to it are not the exit's.
    case "$dir" in
      "${DESTDIR%/}"/*) [ -z "$owner" ] || chown "$owner" "$dir"; echo "$dir" ;;
    esac
  done
}

put() {  # put SOURCE NAME MODE
  dst="$target/$2"
  tmp="$target/.$2.new.$$"
  cp "$1" "$tmp"
  chmod "$3" "$tmp"
  [ -z "$owner" ] || chown "$owner" "$tmp"
  mv -f "$tmp" "$dst"
  echo "f $2" >>"$manifest.new"
  echo "installed $dst"
}

do_install() {
  [ -f "$build/talvek" ] || { echo "$0: $build/talvek is not built" >&2; exit 1; }
  [ -f "$build/talvek-check" ] || { echo "$0: $build/talvek-check is not built" >&2; exit 1; }
  created=$(make_dirs)
  : >"$manifest.new"
  # Directories recorded by an earlier install stay recorded.
  if [ -f "$manifest" ]; then grep '^d ' "$manifest" >>"$manifest.new" || true; fi
  if [ -n "$created" ]; then
    echo "$created" | while IFS= read -r dir; do echo "d $dir" >>"$manifest.new"; done
  fi
  put "$build/talvek" talvek 0755
  put "$build/talvek-check" talvek-check 0755
  if [ -f "$build/lsexits" ]; then put "$build/lsexits" lsexits 0755; fi
  put "$sample" talvek.ini.sample 0644
  chmod 0644 "$manifest.new"
  [ -z "$owner" ] || chown "$owner" "$manifest.new"
  mv -f "$manifest.new" "$manifest"
  if [ ! -e "$target/talvek.ini" ]; then
    echo "no $target/talvek.ini: every automatic definition is refused until one is written" \
         "(see talvek.ini.sample)"
  fi
}

do_uninstall() {
  if [ ! -f "$manifest" ]; then
    echo "$0: nothing recorded in $manifest; nothing removed" >&2
    return 0
  fi
  grep '^f ' "$manifest" | while IFS= read -r line; do
    name=${line#f }
    case "$name" in */*|.|..|"") continue ;; esac  # only names in the directory itself
    if [ -e "$target/$name" ] || [ -L "$target/$name" ]; then
      rm -f "$target/$name"
      echo "removed $target/$name"
    fi
  done
  dirs=$(grep '^d ' "$manifest" | sed 's/^d //' | sort -r) || true
  rm -f "$manifest"
  # Deepest first; a directory that still holds anything (talvek.ini, logs) stays.
  if [ -n "$dirs" ]; then
    echo "$dirs" | while IFS= read -r dir; do
      if [ -d "$dir" ] && rmdir "$dir" 2>/dev/null; then echo "removed $dir"; fi
    done
  fi
}

case "$action" in
  install) do_install ;;
  uninstall) do_uninstall ;;
  *) usage ;;
esac
