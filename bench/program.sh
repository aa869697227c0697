#!/usr/bin/env bash
# Whole-program figures: binary size and peak memory against a static hello
# built with the same flags, the run time of one repaint of a large picture
# against cat of the same file, and the read calls the loader makes.
# Usage: bench/program.sh [picture]   (run from the project root after `make`)
set -euo pipefail
cd "$(dirname "$0")/.."
pic=${1:-tests/art/pablodraw/JD-BUTT.ans}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

flags=(-Os -static -s -ffunction-sections -fdata-sections -Wl,--gc-sections)
printf '#include <cstdio>\nint main(){puts("hello");}\n' >"$tmp/hello.cpp"
g++ "${flags[@]}" "$tmp/hello.cpp" -o "$tmp/hello"

size_of() { stat -c %s "$1"; }
echo "== size (bytes)"
echo "x86-64: tessar $(size_of build/tessar), hello $(size_of "$tmp/hello"), difference $(( $(size_of build/tessar) - $(size_of "$tmp/hello") ))"
if [ -x build-arm/tessar ] && command -v arm-linux-gnueabihf-g++ >/dev/null; then
  arm-linux-gnueabihf-g++ "${flags[@]}" "$tmp/hello.cpp" -o "$tmp/hello-arm"
  echo "arm:    tessar $(size_of build-arm/tessar), hello $(size_of "$tmp/hello-arm"), difference $(( $(size_of build-arm/tessar) - $(size_of "$tmp/hello-arm") ))"
fi

# Peak resident memory in KiB, median of 7 runs.
peak() {
  local runs=() i
  for i in 1 2 3 4 5 6 7; do
    runs+=("$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null </dev/null | tail -1)")
  done
  printf '%s\n' "${runs[@]}" | sort -n | sed -n 4p
}
echo "== peak memory (KiB, median of 7)"
echo "tessar $pic first: $(peak build/tessar "$pic" first), hello: $(peak "$tmp/hello")"

# Wall and CPU (user + system) milliseconds per run, mean of 50 runs.
runs() {
  local TIMEFORMAT='%R %U %S' t
  t=$( { time (for i in $(seq 50); do "$@" >/dev/null </dev/null; done) ; } 2>&1 )
  echo "$t" | awk '{ printf "wall %.2f ms, cpu %.2f ms\n", $1 * 20, ($2 + $3) * 20 }'
}
echo "== run time (per run, mean of 50, stdout to /dev/null)"
echo "tessar $pic first: $(runs build/tessar "$pic" first)"
echo "cat $pic: $(runs cat "$pic")"

if command -v strace >/dev/null; then
  echo "== read calls"
  strace -f -e trace=read -o "$tmp/trace" build/tessar "$pic" first >/dev/null </dev/null
  reads=$(grep -c 'read(' "$tmp/trace" || true)
  echo "file $(size_of "$pic") bytes, $reads read calls ($(( $(size_of "$pic") / 4096 + 1 )) blocks of 4 KiB)"
fi
