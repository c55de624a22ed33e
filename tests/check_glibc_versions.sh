#!/usr/bin/env bash
# check_glibc_versions.sh MODULE OLDEST
# The module loads with the C library OLDEST (for example 2.28): no dynamic symbol
# it imports, and no version it needs from the C library, is newer than that.
set -euo pipefail
module="$1"
oldest="$2"
newer() {  # newer VERSION: VERSION sorts after $oldest
  [ "$1" != "$oldest" ] && [ "$(printf '%s\n%s\n' "$oldest" "$1" | sort -V | tail -1)" = "$1" ]
}
bad=""
# Lines of objdump -T: ... *UND* ... (GLIBC_2.33) stat, or GLIBC_2.33 stat for a
# default version.
while read -r version name; do
  if newer "$version"; then bad+="$name@GLIBC_$version "; fi
done < <(objdump -T "$module" | sed -nE 's/.*[( ]GLIBC_([0-9.]+)\)? +([^ ]+)$/\1 \2/p')
# The versions the loader checks before it binds any symbol.
while read -r version; do
  if newer "$version"; then bad+="(needs GLIBC_$version) "; fi
done < <(readelf -VW "$module" | sed -nE 's/.*Name: GLIBC_([0-9.]+).*/\1/p')
if [ -n "$bad" ]; then
  echo "$module needs a C library newer than $oldest: $bad"
  exit 1
fi
echo "$(basename "$module"): every C library symbol and version is $oldest or older"
