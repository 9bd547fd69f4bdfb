#!/usr/bin/env bash
# A scripted screenshot from the command to the PNG on disk: the agent on its own 1920×1080 Xvfb
# server (started here on a free display, with openbox), `glimmet glimmet://capture-fullscreen?
# action=save` sent six times, each timed until the picture is in the pictures folder; then the
# same for `flameshot full -p FILE` when that program is installed (Debian's flameshot package, a
# comparison only). Prints each run, the medians, their ratio, the load, and the agent's verbose
# timeline of one capture. PINS="0 25 100" times the saves again with that many pins open (each
# count in turn, pins opened from a small file by `glimmet glimmet://pin?filepath=...`): a capture
# should cost about the same with a hundred pins as with none; with each count it also times the
# area picker from `glimmet glimmet://capture-area` until its panel is on the screen (viewable,
# seen by xwininfo) and until the agent has finished opening it and takes input again (its log
# says so), then ends it by Escape (xdotool); and the X server's memory (resident) with them
# open. DISPLAY_NUMBER=N runs the server on :N rather than on the first free display.
#   bench/capture_latency.sh [build dir] [runs]        (default: build 6)
set -uo pipefail
build=${1:-build}
runs=${2:-6}
glimmet=$(realpath "$build/app/glimmet") || { echo "no $build/app/glimmet" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb not found (package xvfb)" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

fifo="$work/displayfd"; mkfifo "$fifo"
Xvfb ${DISPLAY_NUMBER:+":$DISPLAY_NUMBER"} -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp +extension RANDR +extension Composite \
  3>"$fifo" >/dev/null 2>&1 &
server=$!
pids+=($server)
read -r number <"$fifo"
export DISPLAY=":$number"
if command -v openbox >/dev/null; then
  HOME=$work openbox >/dev/null 2>&1 &
  pids=($! "${pids[@]}")
fi

export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/home/.config \
  XDG_STATE_HOME=$work/home/.local/state XDG_DATA_HOME=$work/home/.local/share \
  XDG_CACHE_HOME=$work/home/.cache XDG_PICTURES_DIR=$work/home/Pictures
mkdir -p "$HOME/Pictures" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/Glimmet" && chmod 700 "$XDG_RUNTIME_DIR"
# Verbose logging on, for the timeline.
echo '{"advanced": {"verbose_log": true}}' >"$XDG_CONFIG_HOME/Glimmet/settings.json"

now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Waits until a file matching `find` arguments exists; prints the milliseconds since $1.
wait_file() {
  local start=$1; shift
  while [ -z "$(find "$@" -print -quit 2>/dev/null)" ]; do
    if (( $(now_ns) - start > 10000000000 )); then echo "no file in 10 s" >&2; return 1; fi
    sleep 0.002
  done
  echo $(( ($(now_ns) - start) / 1000 ))
}

"$glimmet" >"$work/agent.log" 2>&1 &
agent=$!
pids=($agent "${pids[@]}")
for _ in $(seq 200); do [ -S "$XDG_RUNTIME_DIR/glim.tarnell.app" ] && break; sleep 0.05; done
sleep 2
echo "== $(uptime)"
echo "display $DISPLAY 1920x1080, $runs runs each"

# Times `runs` full-screen saves; prints each and leaves their median in $m_ours.
time_saves() {  # label
  local ours=() run us
  for run in $(seq "$runs"); do
    find "$HOME" -name 'Glimmet-*.png' -delete
    : >"$work/mark"
    start=$(now_ns)
    "$glimmet" 'glimmet://capture-fullscreen?action=save'
    us=$(wait_file "$start" "$HOME" -name 'Glimmet-*.png' -newer "$work/mark") || exit 1
    ours+=("$us")
    echo "glimmet$1 run $run: $(awk -v u="$us" 'BEGIN { printf "%.1f", u / 1000 }') ms"
    sleep 1.5  # the toast and the history settle before the next command
  done
  m_ours=$(printf '%s\n' "${ours[@]}" | median)
}

# Whether the area picker's panel is on the screen: a viewable window of ours over the whole
# 1920 x 1080 screen among the root's children (pins and the rest are smaller; a spare panel is
# kept unmapped). xdotool's search, which reads every window, takes a second with 25 pins.
picker_up() {
  local id
  for id in $(xwininfo -root -children | awk '/"glimmet" "Glimmet"\)  1920x1080\+0\+0/ { print $1 }'); do
    xwininfo -id "$id" | grep -q 'Map State: IsViewable' && return 0
  done
  return 1
}

# How many openings of the area picker the agent has finished (its log says so once the panels
# are up and it takes input again).
pickers_opened() { grep -c 'shot area picker: opened' "$XDG_STATE_HOME/Glimmet/glimmet.log" 2>/dev/null; }

# Times `runs` openings of the area picker until its panel is viewable, and until the agent has
# finished opening it (its main thread free for the user's input); prints each and leaves their
# medians in $m_picker and $m_ready.
time_pickers() {  # label
  local times=() ready=() run us start opened
  for run in $(seq "$runs"); do
    opened=$(pickers_opened)
    start=$(now_ns)
    "$glimmet" 'glimmet://capture-area'
    until picker_up; do
      if (( $(now_ns) - start > 10000000000 )); then echo "no picker in 10 s" >&2; return 1; fi
      sleep 0.002
    done
    us=$(( ($(now_ns) - start) / 1000 ))
    times+=("$us")
    until [ "$(pickers_opened)" -gt "$opened" ]; do
      if (( $(now_ns) - start > 10000000000 )); then echo "picker not ready in 10 s" >&2; return 1; fi
      sleep 0.002
    done
    ready+=($(( ($(now_ns) - start) / 1000 )))
    echo "picker$1 run $run: $(awk -v u="$us" 'BEGIN { printf "%.1f", u / 1000 }') ms," \
      "ready $(awk -v u="${ready[-1]}" 'BEGIN { printf "%.1f", u / 1000 }') ms"
    sleep 0.5
    xdotool key Escape
    for _ in $(seq 500); do picker_up || break; sleep 0.01; done
    sleep 1.5  # the pins are back and the panel parked before the next opening
  done
  m_picker=$(printf '%s\n' "${times[@]}" | median)
  m_ready=$(printf '%s\n' "${ready[@]}" | median)
}

if [ -n "${PINS:-}" ]; then
  # A 480 x 270 picture: a screenshot's crop, as a user pins.
  pin_file="$work/pin.png"
  "$glimmet" 'glimmet://capture-area?x=100&y=100&width=480&height=270&action=save'
  wait_file "$(now_ns)" "$HOME" -name 'Glimmet-*.png' >/dev/null || exit 1
  sleep 0.5
  cp "$(find "$HOME" -name 'Glimmet-*.png' -print -quit)" "$pin_file"
  open_pins=0
  for n in $PINS; do
    while [ "$open_pins" -lt "$n" ]; do
      "$glimmet" "glimmet://pin?filepath=$pin_file"
      open_pins=$(( open_pins + 1 ))
    done
    sleep 3  # the pins are decoded and shown
    printf 'X server memory with %d pins: %.1f MB\n' "$n" \
      "$(awk '/VmRSS/ { print $2 / 1024 }' "/proc/$server/status")"
    time_saves " ($n pins)"
    printf 'glimmet median with %d pins %.1f ms (load %s)\n' "$n" \
      "$(awk -v u="$m_ours" 'BEGIN { print u / 1000 }')" "$(cut -d' ' -f1-3 /proc/loadavg)"
    time_pickers " ($n pins)" || exit 1
    printf 'area picker on the screen, median with %d pins %.1f ms, ready %.1f ms (load %s)\n' \
      "$n" "$(awk -v u="$m_picker" 'BEGIN { print u / 1000 }')" \
      "$(awk -v u="$m_ready" 'BEGIN { print u / 1000 }')" "$(cut -d' ' -f1-3 /proc/loadavg)"
  done
  exit 0
fi

time_saves ""

peer=()
if command -v flameshot >/dev/null; then
  for run in $(seq "$runs"); do
    out="$work/flameshot-$run.png"
    start=$(now_ns)
    flameshot full -p "$out" >/dev/null 2>&1 &
    fs=$!
    us=$(wait_file "$start" "$out" -size +0) || { kill "$fs" 2>/dev/null; break; }
    # The PNG is written in one go; wait for the program to end before the next run.
    wait "$fs" 2>/dev/null
    peer+=("$us")
    echo "flameshot run $run: $(awk -v u="$us" 'BEGIN { printf "%.1f", u / 1000 }') ms"
    sleep 1.5
  done
fi

printf 'glimmet median %.1f ms\n' "$(awk -v u="$m_ours" 'BEGIN { print u / 1000 }')"
if [ ${#peer[@]} -gt 0 ]; then
  m_peer=$(printf '%s\n' "${peer[@]}" | median)
  printf 'flameshot median %.1f ms; ratio %.2f (goal at most 0.5)\n' \
    "$(awk -v u="$m_peer" 'BEGIN { print u / 1000 }')" \
    "$(awk -v a="$m_ours" -v b="$m_peer" 'BEGIN { print a / b }')"
else
  echo "flameshot not installed: no comparison"
fi
echo "== $(uptime)"
echo "-- timeline of the last capture (verbose log)"
log="$XDG_STATE_HOME/Glimmet/glimmet.log"
# From the last hand-off on; each line: the log's own stamp, the step, the milliseconds since
# the command arrived.
awk '/capture timeline: hand-off received/ { n = 0 } /capture timeline: / { l[n++] = $0 }
  END { for (i = 0; i < n; ++i) print l[i] }' "$log"
