#!/usr/bin/env bash
# check_packages.sh BUILD_DIR SOURCE_DIR
# The packages of make package: lintian and rpmlint report no error; the .deb
# installed into a scratch root (dpkg --root, in a private mount namespace) puts
# each file where it belongs with its owner and mode, leaves the module and lsexits
# to root and says so without a user mqm and gives them to mqm on an upgrade once
# there is one, keeps an administrator's talvek.ini and logs, and leaves nothing of
# its own after remove.
set -euo pipefail
build=$1
src=$2
deb=$(ls "$build"/talvek_*.deb)
rpm=$(ls "$build"/talvek-*.rpm)
failures=0
passes=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then passes=$((passes + 1)); else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

lint=$(lintian --fail-on error "$deb" 2>&1) && lint_rc=0 || lint_rc=$?
check "lintian reports no error: $lint" [ $lint_rc -eq 0 ]
rlint=$(rpmlint -r "$src/packaging/talvek.rpmlintrc" "$rpm" 2>&1) && rlint_rc=0 || rlint_rc=$?
check "rpmlint reports no error: $rlint" sh -c 'printf "%s" "$1" | grep -q " 0 errors,"' _ "$rlint"
check "the rpm holds the same files as the deb" [ "$(rpm -qlp "$rpm" | grep -E '^(/usr/bin/talvek-check|/var/mqm/exits64/.*)$' | sort | tr '\n' ' ')" = \
  "/usr/bin/talvek-check /var/mqm/exits64/lsexits /var/mqm/exits64/talvek " ]

[ "$(id -u)" -eq 0 ] || {
  echo "packages: not root, the install in a scratch root is skipped"
  echo "packages: $passes passed, $failures failed"
  [ $failures -eq 0 ]
  exit
}
# A scratch root with a dpkg database of its own, where the package's scripts run
# (dpkg runs them chrooted there): in a mount namespace of its own, the system's
# libraries and /etc seen read-only, its programs through an overlay whose upper
# layer catches what the package puts into /usr/bin. Nothing reaches the machine.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/root"
mkdir -p "$root"/usr/{bin,sbin,lib,lib64} "$root"/{etc,tmp,dev,proc} "$root/var/lib/dpkg/updates" \
  "$root/var/lib/dpkg/info" "$root/var/mqm/exits64" "$work"/{up,upwork,sup,supwork}
for l in bin sbin lib lib64; do ln -s "usr/$l" "$root/$l"; done
: >"$root/var/lib/dpkg/status"
chmod 0755 "$work" "$root"
# The scratch root's own users: this machine's without any mqm, added later.
for f in passwd group; do grep -v '^mqm:' "/etc/$f" >"$root/etc/$f"; done
cp /etc/nsswitch.conf /etc/ld.so.cache "$root/etc/"
printf 'AllowRcvr = Y\n' >"$root/var/mqm/exits64/talvek.ini"
printf 'log\n' >"$root/var/mqm/exits64/talvek.log"
ini_before=$(stat -c '%s %Y' "$root/var/mqm/exits64/talvek.ini")
in_root() {  # in_root COMMAND...: in the namespace, with the scratch root's mounts
  unshare --mount --propagation private -- sh -ec '
    w=$1; r=$w/root; shift
    mount --bind -o ro /usr/lib "$r/usr/lib"
    if [ -d /usr/lib64 ]; then mount --bind -o ro /usr/lib64 "$r/usr/lib64"; fi
    mount --bind /dev "$r/dev"
    mount -t overlay overlay -o "lowerdir=/usr/bin,upperdir=$w/up,workdir=$w/upwork" "$r/usr/bin"
    mount -t overlay overlay -o "lowerdir=/usr/sbin,upperdir=$w/sup,workdir=$w/supwork" "$r/usr/sbin"
    "$@"' _ "$work" "$@"
}
# talvek-check lands in the overlay's upper layer, the scratch root's /usr/bin.
stat_of() {
  case "$1" in
    /usr/bin/*) stat -c '%u:%g %a' "$work/up/${1#/usr/bin/}" ;;
    *) stat -c '%u:%g %a' "$root$1" ;;
  esac
}

out=$(in_root dpkg --root="$root" --force-depends -i "$deb" 2>&1) ||
  { echo "FAILED: dpkg -i: $out"; failures=$((failures + 1)); }
check "without a user mqm the install says so: $out" \
  sh -c 'printf "%s" "$1" | grep -q "there is no user '"'mqm'"'"' _ "$out"
check "and the module stays root's" [ "$(stat_of /var/mqm/exits64/talvek)" = "0:0 755" ]

# Upgrade (the same version again) once there is a user mqm: the module replaced
# by rename (a new inode), the files given to mqm.
printf 'mqm:x:4242:4242::/var/mqm:/bin/sh\n' >>"$root/etc/passwd"
printf 'mqm:x:4242:\n' >>"$root/etc/group"
inode=$(stat -c %i "$root/var/mqm/exits64/talvek")
in_root dpkg --root="$root" --force-depends -i "$deb" >/dev/null 2>&1
check "an upgrade puts a new file in place of the module" \
  [ "$(stat -c %i "$root/var/mqm/exits64/talvek")" != "$inode" ]
while read -r path expected; do
  check "$path is $expected ($(stat_of "$path" 2>&1))" [ "$(stat_of "$path" 2>&1)" = "$expected" ]
done <<EOF_FILES
/var/mqm/exits64/talvek 4242:4242 755
/var/mqm/exits64/lsexits 4242:4242 755
/usr/bin/talvek-check 0:0 755
/usr/share/doc/talvek/examples/talvek.ini 0:0 644
/usr/share/man/man5/talvek.ini.5.gz 0:0 644
/usr/share/man/man1/talvek-check.1.gz 0:0 644
/usr/share/man/man1/lsexits.1.gz 0:0 644
/usr/share/doc/talvek/copyright 0:0 644
EOF_FILES
check "talvek.ini is the administrator's" \
  [ "$(stat -c '%s %Y' "$root/var/mqm/exits64/talvek.ini")" = "$ini_before" ]
check "no talvek.ini in the exit directory of the package" \
  [ -z "$(dpkg-deb -c "$deb" | grep 'exits64/talvek\.ini$')" ]

in_root dpkg --root="$root" --force-depends -r talvek >/dev/null 2>&1
left=$(cd "$root/var/mqm/exits64" && ls -A | tr '\n' ' ')
check "remove leaves the configuration and the log: $left" [ "$left" = "talvek.ini talvek.log " ]
check "remove leaves nothing of the package" \
  [ -z "$(cd "$root" && find usr/share -type f 2>/dev/null)$(ls -A "$work/up")" ]
echo "packages: $passes passed, $failures failed"
[ $failures -eq 0 ]
