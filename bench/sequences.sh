#!/usr/bin/env bash
# Many random sequences of a user's steps through the running agent: the x11 test
# UserSequencesX11.EveryStepLeavesTheProgramWhole over a wide range of seeds, on private X servers
# (each with openbox, or with no window manager), several at once. Each failing seed is printed
# with its shortest steps and the line that replays it; then the seeds played, the time and the
# load average.
#   bench/sequences.sh [first seed, default 1000] [count, default 500] [openbox|none] [build]
# SEQUENCE_JOBS=n servers at once (default: a third of the cores), SEQUENCE_STEPS=n steps a
# sequence (default 30), SEQUENCE_DISPLAY=n the first display number to use (the servers take
# n, n+1, ...; default: a free one picked at random from :300 up). Needs Xvfb, xprop, openbox
# and xmessage.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
first=${1:-1000}
count=${2:-500}
wm=${3:-openbox}
build=${4:-build}
jobs=${SEQUENCE_JOBS:-$(( ($(nproc) + 2) / 3 ))}
steps=${SEQUENCE_STEPS:-30}
tests="$build/libs/vexil_ui/vexil_ui_x11_tests"
[ -x "$tests" ] || { echo "sequences: $tests not built" >&2; exit 1; }
for tool in Xvfb xprop xmessage; do
  command -v "$tool" >/dev/null || { echo "sequences: $tool not found" >&2; exit 1; }
done
[ "$wm" = none ] || command -v "$wm" >/dev/null || { echo "sequences: $wm not found" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vexil-sequences.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The window manager on $DISPLAY, in a home of its own, up once it has set the root's EWMH check
# window; its pid in $started. openbox runs as under the x11 tests: without its key bindings and
# desktop menus, which would take the steps' keys and clicks on the bare desktop.
start_manager() {
  local home="$work/wm$1" args=()
  mkdir -p "$home"
  [ "$wm" = openbox ] && "$root/scripts/openbox_rc" "$home/rc.xml" &&
    args=(--config-file "$home/rc.xml")
  HOME=$home XDG_CONFIG_HOME=$home XDG_CACHE_HOME=$home "$wm" --sm-disable "${args[@]}" \
    >"$home/log" 2>&1 &
  started=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return
    kill -0 "$started" 2>/dev/null || break
    sleep 0.1
  done
  echo "sequences: $wm did not start on $DISPLAY" >&2
  tail -n 5 "$home/log" >&2
}

# One server, its window manager and a share of the seeds.
play_share() {
  local from=$1 to=$2 log=$3 n=$(( 300 + RANDOM % 200 ))
  [ -n "${SEQUENCE_DISPLAY:-}" ] && n=$(( SEQUENCE_DISPLAY + $4 ))
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$(( n + 1 )); done
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp +extension RANDR +extension Composite \
    >/dev/null 2>&1 &
  local xvfb=$! manager=
  export DISPLAY=":$n" DBUS_SESSION_BUS_ADDRESS=disabled:
  for _ in $(seq 100); do xset q >/dev/null 2>&1 && break; sleep 0.1; done
  [ "$wm" != none ] && { start_manager "$4"; manager=$started; }
  VEXIL_SEQUENCES="$from-$to" VEXIL_SEQUENCE_STEPS="$steps" \
    "$tests" --gtest_filter=UserSequencesX11.EveryStepLeavesTheProgramWhole >"$log" 2>&1 || true
  [ -n "$manager" ] && kill "$manager" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null || true
}

start=$(date +%s)
per=$(( (count + jobs - 1) / jobs ))
for (( j = 0; j < jobs; j++ )); do
  from=$(( first + j * per ))
  to=$(( from + per - 1 ))
  [ "$to" -ge $(( first + count )) ] && to=$(( first + count - 1 ))
  [ "$from" -gt "$to" ] && break
  play_share "$from" "$to" "$work/share$j.log" "$j" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || true; done
pids=()

failed=0 played=0
for log in "$work"/share*.log; do
  # The test's failures, each with its seed and steps.
  if grep -q "^seed " "$log"; then
    sed -n '/^seed /,/^$/p' "$log"
    failed=$(( failed + $(grep -c "^seed " "$log") ))
  fi
  played=$(( played + $(sed -n 's/^sequences: \([0-9]*\) of.*/\1/p' "$log" | head -n 1) ))
done
echo "sequences: $played of $count sequences of $steps steps (seeds $first-$(( first + count - 1 )), $wm), $failed failing, in $(( $(date +%s) - start )) s; load average $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$failed" -eq 0 ]
