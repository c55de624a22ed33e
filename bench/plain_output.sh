#!/bin/sh
# plain_output.sh BENCH_LOG: the log benchmark written to a pipe holds no colour
# codes, and its ratio line says the figure it is held to.
out=$("$1" --benchmark_filter='^BM_(ZetLogIt|OpenWriteClose)/' --benchmark_min_time=0.01 \
    2>&1 | cat) || exit 1
esc=$(printf '\033')
case $out in *"$esc"*) echo "colour codes in piped output:"; echo "$out"; exit 1 ;; esac
case $out in *"ratio ZetLogIt"*"aim: at most 1.2"*) ;; *) echo "no aim on the ratio line:"; echo "$out"; exit 1 ;; esac
echo "plain output with its aim"
