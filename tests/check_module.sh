#!/usr/bin/env bash
# The module defines exactly its three entry points and needs nothing but libc.
set -euo pipefail
module="$1"
syms=$(nm -D --defined-only "$module" | awk '{print $3}' | sort | tr '\n' ' ')
if [ "$syms" != "CE MQStart ZetGetVersion " ]; then
  echo "unexpected dynamic symbols: $syms"; exit 1
fi
needed=$(readelf -d "$module" | awk '/NEEDED/ {print $5}' | tr -d '[]' | sort | tr '\n' ' ')
if [ "$needed" != "libc.so.6 " ]; then
  echo "unexpected run-time dependencies: $needed"; exit 1
fi
echo "exports: $syms; needs: $needed"
