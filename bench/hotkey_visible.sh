#!/usr/bin/env bash
# From the area chord (Super+Shift+4, sent with xdotool) to the picker's panel being viewable
# (xwininfo), for the running agent on $DISPLAY; then Escape and a rest. Prints p50, p95 and the
# slowest in milliseconds. The poll spawns xwininfo, so the figures carry a few milliseconds of
# its start-up; compare programs measured the same way.
#   bench/hotkey_visible.sh [runs] [window name] [command that opens the picker]
#   bench/hotkey_visible.sh 30                                  the running agent, by its chord
#   bench/hotkey_visible.sh 30 flameshot "flameshot gui"        another program, by a command
# Needs xdotool and xwininfo (x11-utils).
set -uo pipefail
runs=${1:-30}
name=${2:-Vexil Overlay 0}
command=${3:-}

viewable() { xwininfo -name "$name" 2>/dev/null | grep -q 'IsViewable'; }
now_ns() { date +%s%N; }

samples=()
for _ in $(seq "$runs"); do
  start=$(now_ns)
  if [ -n "$command" ]; then $command >/dev/null 2>&1 & else xdotool key super+shift+4; fi
  until viewable; do
    if (( ($(now_ns) - start) > 3000000000 )); then echo "no window named '$name' in 3 s" >&2; exit 1; fi
  done
  samples+=($(( ($(now_ns) - start) / 1000 )))
  sleep 0.2
  xdotool key Escape
  for _ in $(seq 100); do viewable || break; sleep 0.02; done
  sleep 0.3
done
printf '%s\n' "${samples[@]}" | sort -n | awk -v name="$name" '
  { v[NR] = $1 }
  END {
    p50 = v[int(0.50 * (NR - 1) + 1.5)]; p95 = v[int(0.95 * (NR - 1) + 1.5)];
    if (p95 == "") p95 = v[NR];
    printf "%s: runs=%d p50=%.1f ms p95=%.1f ms max=%.1f ms\n", name, NR, p50 / 1000, p95 / 1000, v[NR] / 1000
  }'
