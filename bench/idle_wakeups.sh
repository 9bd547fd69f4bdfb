#!/usr/bin/env bash
# How often the tray agent wakes while nothing happens: starts it on a private Xvfb with a private
# home, lets it settle, and counts the voluntary context switches of each of its threads (each one
# a return from a wait: a timer, a poll's time-out, a reply awaited) over a period, first with the
# capture bar that every launch opens, then with no window open (the bar closed by a click on its
# close button, as a user closes it). Target: at most 2 a second with no window open.
#   bench/idle_wakeups.sh [seconds per period, default 60] [build folder, default build]
# IDLE_DISPLAY=N takes display :N instead of a free one. Needs Xvfb and xdotool.
set -euo pipefail
secs=${1:-60}
build=${2:-build}
exe="$build/app/glimmet"
[ -x "$exe" ] || { echo "idle_wakeups: $exe not built" >&2; exit 1; }
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "idle_wakeups: $tool not found" >&2; exit 1; }
done

home=$(mktemp -d "${TMPDIR:-/tmp}/vexil-idle.XXXXXX")
n=${IDLE_DISPLAY:-$(( 200 + RANDOM % 100 ))}
if [ -z "${IDLE_DISPLAY:-}" ]; then
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$(( n + 1 )); done
fi
Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
agent=
cleanup() {
  [ -n "$agent" ] && kill "$agent" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
export DISPLAY=":$n"
for _ in $(seq 100); do xset q >/dev/null 2>&1 && break; sleep 0.1; done

mkdir -p "$home/config" "$home/data" "$home/run"
chmod 700 "$home/run"
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
  XDG_RUNTIME_DIR="$home/run" "$exe" >"$home/log" 2>&1 &
agent=$!

bar=
for _ in $(seq 200); do
  bar=$(xdotool search --onlyvisible --name "Glimmet Capture Bar" 2>/dev/null | head -n 1) || true
  [ -n "$bar" ] && break
  sleep 0.1
done
[ -n "$bar" ] || { echo "idle_wakeups: the capture bar never showed" >&2; exit 1; }
sleep 5  # the launch's one-off work (autostart entry, permission probes) ends

switches() {  # the voluntary context switches of every thread: "name tid count" lines
  for t in /proc/"$agent"/task/*; do
    printf '%s %s %s\n' "$(tr ' ' _ <"$t/comm")" "${t##*/}" \
      "$(awk '/^voluntary_ctxt_switches/ {print $2}' "$t/status")"
  done
}
measure() {  # label
  local before after total=0
  before=$(switches)
  sleep "$secs"
  after=$(switches)
  echo "== $1: ${secs}s"
  while read -r name tid count; do
    local was
    was=$(awk -v t="$tid" '$2 == t {print $3}' <<<"$before")
    local d=$(( count - ${was:-0} ))
    total=$(( total + d ))
    [ "$d" -gt 0 ] && echo "  $name: $d"
  done <<<"$after"
  echo "  total: $total wake-ups, $(awk -v t="$total" -v s="$secs" 'BEGIN {printf "%.2f", t / s}') a second"
}

measure "capture bar open"
# The bar's close button is its first, at the left end.
eval "$(xdotool getwindowgeometry --shell "$bar")"
xdotool mousemove $(( X + 24 )) $(( Y + HEIGHT / 2 )) click 1
for _ in $(seq 50); do
  xdotool search --onlyvisible --name "Glimmet Capture Bar" >/dev/null 2>&1 || break
  sleep 0.1
done
sleep 2
measure "no window open"
