#!/usr/bin/env bash
# capture_bench three times in a row on an Xvfb server of 1920×1080 and one of 3840×2160, each
# started here on a free display and stopped after; prints the median and p95 rows and the load.
#   bench/capture_bench.sh [build dir]        (default: build)
set -euo pipefail
build=${1:-build}
bench="$build/bench/capture_bench"
[ -x "$bench" ] || { echo "no $bench: build the capture_bench target first" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb not found (package xvfb)" >&2; exit 1; }

for size in 1920x1080 3840x2160; do
  fifo=$(mktemp -u); mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb=$!
  read -r number <"$fifo"; rm -f "$fifo"
  echo "== $size on :$number; $(uptime)"
  for run in 1 2 3; do
    echo "-- run $run"
    DISPLAY=":$number" "$bench" 2>/dev/null | grep -E '_(median|p95) ' |
      sed -E 's#/iterations:1/repeats:[0-9]+##'
  done
  kill "$xvfb"; wait "$xvfb" 2>/dev/null || true
done
