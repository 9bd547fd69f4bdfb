#!/usr/bin/env bash
# From the area chord (Super+Shift+4, sent with xdotool) to the picker's panel being mapped, for
# the running agent on $DISPLAY; then Escape and a rest. Prints p50, p95 and the slowest in
# milliseconds. The map is seen on one long-running `xev` watching the root's children, stamped
# with the shell's own clock when its line arrives: no program is started while a run is timed,
# so a loaded machine adds only the start-up of the program sending the chord (or of the command)
# to the figures, for both programs alike. A mapped window counts when
# it, or a window inside it (a window manager's frame), has the name asked for.
#   bench/hotkey_visible.sh [runs] [window name] [command that opens the picker]
#   bench/hotkey_visible.sh 30                                  the running agent, by its chord
#   bench/hotkey_visible.sh 30 flameshot "flameshot gui"        another program, by a command
# Needs bash 5, xdotool, xev and xwininfo (x11-utils). Each sample includes the start-up of
# xdotool (tens of ms on a loaded machine); build/bench/hotkey_visible sends the chord through
# XTest from one process and is the measurement to quote.
set -uo pipefail
runs=${1:-30}
name=${2:-Vexil Overlay 0}
command=${3:-}

# Our own windows are known by their role, other programs' by their name.
named() {
  { xprop -id "$1" WM_WINDOW_ROLE 2>/dev/null; xwininfo -id "$1" -tree 2>/dev/null; } |
    grep -qF "\"$name\""
}

exec {events}< <(exec xev -root -event substructure 2>/dev/null)
watcher=$!
trap 'kill "$watcher" 2>/dev/null' EXIT
sleep 0.3

# Reads events until a window named $name maps; sets `sample` to the microseconds since $1.
# (No subshell: the stamp is taken in this shell as the line arrives.)
wait_for_map() {
  local start=$1 line at id
  while IFS= read -r -t 3 -u "$events" line; do
    [[ $line == MapNotify* ]] || continue
    IFS= read -r -t 1 -u "$events" line || return 1
    at=${EPOCHREALTIME/./}
    [[ $line =~ window\ (0x[0-9a-f]+) ]] || continue
    id=${BASH_REMATCH[1]}
    if named "$id"; then
      sample=$((at - start))
      return 0
    fi
  done
  return 1
}

samples=()
for _ in $(seq "$runs"); do
  while IFS= read -r -t 0.05 -u "$events" _; do :; done  # what earlier runs left
  start=${EPOCHREALTIME/./}
  if [ -n "$command" ]; then $command >/dev/null 2>&1 & else xdotool key super+shift+4 & fi
  if ! wait_for_map "$start"; then
    echo "no window named '$name' mapped in 3 s" >&2
    exit 1
  fi
  samples+=("$sample")
  sleep 0.2
  xdotool key Escape
  sleep 0.5
done
printf '%s\n' "${samples[@]}" | sort -n | awk -v name="$name" '
  { v[NR] = $1 }
  END {
    p50 = v[int(0.50 * (NR - 1) + 1.5)]; p95 = v[int(0.95 * (NR - 1) + 1.5)];
    if (p95 == "") p95 = v[NR];
    printf "%s: runs=%d p50=%.1f ms p95=%.1f ms max=%.1f ms\n", name, NR, p50 / 1000, p95 / 1000, v[NR] / 1000
  }'
