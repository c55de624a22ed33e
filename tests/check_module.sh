#!/usr/bin/env bash
# check_module.sh MODULE [TOOL...]
# The module defines exactly its three entry points and needs nothing but libc; the
# module and each tool are built hardened: full RELRO (a GNU_RELRO segment and
# immediate binding), the stack protector and, in the module, the checked
# (_FORTIFY_SOURCE) calls.
set -euo pipefail
module="$1"
shift
syms=$(nm -D --defined-only "$module" | awk '{print $3}' | sort | tr '\n' ' ')
if [ "$syms" != "CE MQStart ZetGetVersion " ]; then
  echo "unexpected dynamic symbols: $syms"; exit 1
fi
needed=$(readelf -d "$module" | awk '/NEEDED/ {print $5}' | tr -d '[]' | sort | tr '\n' ' ')
if [ "$needed" != "libc.so.6 " ]; then
  echo "unexpected run-time dependencies: $needed"; exit 1
fi
echo "exports: $syms; needs: $needed"

for file in "$module" "$@"; do
  readelf -lW "$file" | grep -q 'GNU_RELRO' || { echo "$file: no GNU_RELRO segment"; exit 1; }
  readelf -dW "$file" | grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' \
    || { echo "$file: not bound immediately (no BIND_NOW)"; exit 1; }
  imports=$(nm -D --undefined-only "$file" | awk '{print $2}')
  grep -q '^__stack_chk_fail' <<<"$imports" || { echo "$file: no stack protector"; exit 1; }
  chk=$(grep -E '^__[a-z0-9_]+_chk(@|$)' <<<"$imports" | grep -v '^__stack_chk_fail' \
        | sed 's/@.*//' | sort -u | tr '\n' ' ' || true)
  # A tool may make no call that the compiler can check; the module does.
  if [ "$file" = "$module" ] && [ -z "$chk" ]; then
    echo "$file: no _FORTIFY_SOURCE checked calls"; exit 1
  fi
  echo "$(basename "$file"): RELRO, BIND_NOW, stack protector, checked calls: $chk"
done
