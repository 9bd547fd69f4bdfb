#!/usr/bin/env bash
# A day of use in small: starts the tray agent on a private Xvfb (with openbox) and a private
# home, drives a mix of roads with xdotool (full-screen saves, shots into the editor closed with
# Ctrl+W, pins closed with Escape, History and Settings opened and closed, area recordings ended
# through Escape to the pill and its close, and by the window manager's close, and text read
# from a line another program shows, timed from the link to the clipboard), a warm-up round count
# first and then twice as many. From the warm-up's end to the end: threads, descriptors and
# mapped windows of the agent back to their count; RSS grown by at most 10 MB over the second half
# of the measured rounds (a leak grows in both halves; what the first uses of a road load, the
# engines let go after a minute and loaded again among them, shows in the first half only, which is
# printed); text recognition within 20 % of its time in the warm-up; and the wake-ups a second with
# the capture bar open afterwards (target <= 2). Each round reads the line four times: the first
# reading may load the recognition engines again (they are let go after a minute unused), the
# others find them held; the median of the held readings of the warm-up rounds is compared with
# that of as many last rounds (one reading varies by half on a busy machine), the first ones are
# shown. A reading whose text never reaches the clipboard within 10 s (60 s in the short form,
# where no time is a verdict) fails the soak, with the agent's lines about it.
# Prints the figures per 100 captures and exits non-zero when a target is missed; with
# SOAK_REPORT=file the figures go there too.
#   bench/soak.sh [warm-up rounds, default 2] [build folder, default build]
# SOAK_DISPLAY=N takes display :N instead of a free one. SOAK_SHORT=1 is the form the tests run:
# recordings of a second and two saves a round, one held reading, no rest for the worker pool's
# idle threads (the counts are waited for instead), and no figure of time or wake-ups is held
# against a target.
# Needs Xvfb, openbox, xdotool, xmessage and xclip.
set -euo pipefail
warm=${1:-2}
short=${SOAK_SHORT:-0}
saves=4 record_secs=2 held_reads=3 read_limit_ms=10000
[ "$short" = 1 ] && saves=2 record_secs=1 held_reads=1 read_limit_ms=60000
build=${2:-build}
exe="$build/app/glimmet"
[ -x "$exe" ] || { echo "soak: $exe not built" >&2; exit 1; }
for tool in Xvfb openbox xdotool xmessage xclip; do
  command -v "$tool" >/dev/null || { echo "soak: $tool not found" >&2; exit 1; }
done

home=$(mktemp -d "${TMPDIR:-/tmp}/vexil-soak.XXXXXX")
n=${SOAK_DISPLAY:-$(( 200 + RANDOM % 100 ))}
if [ -z "${SOAK_DISPLAY:-}" ]; then
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$(( n + 1 )); done
fi
Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
wm= launcher= agent= msg=
cleanup() {
  [ -n "$agent" ] && kill "$agent" 2>/dev/null
  [ -n "$msg" ] && kill "$msg" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
export DISPLAY=":$n" DBUS_SESSION_BUS_ADDRESS=disabled:
for _ in $(seq 100); do xset q >/dev/null 2>&1 && break; sleep 0.1; done
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# The line the recognitions read, in another program's window.
xmessage -geometry +300+200 "The quick brown fox jumps over 12345" >/dev/null 2>&1 &
msg=$!

mkdir -p "$home/config/Glimmet" "$home/data" "$home/run"
chmod 700 "$home/run"
# The one-time question about the screenshot keys answered before (left open it stands over the
# windows the soak opens and may take their focus), and no update check over the network.
# Verbose logging: a reading that fails is told with the agent's own lines about it.
echo '{"advanced": {"verbose_log": true}, "screenshot": {"takeover_prompted": true},
  "general": {"auto_check_updates": false}}' >"$home/config/Glimmet/settings.json"
log="$home/.local/state/Glimmet/glimmet.log"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
  XDG_RUNTIME_DIR="$home/run"
"$exe" >"$home/log" 2>&1 &
launcher=$!
for _ in $(seq 200); do
  xdotool search --onlyvisible --name "Glimmet Capture Bar" >/dev/null 2>&1 && break
  sleep 0.1
done
# The launcher execs the agent: the same process.
agent=$launcher
[ -d "/proc/$agent" ] || { echo "soak: the agent did not start" >&2; exit 1; }
sleep "$( [ "$short" = 1 ] && echo 2 || echo 5 )"  # the launch's one-off work ends

link() { "$exe" "$1" >/dev/null 2>&1 || true; }
is_shown() {  # whether window $1 is mapped
  { xdotool search --onlyvisible --name . 2>/dev/null || true; } | grep -qx "$1"
}
gone() {  # waits up to $2 seconds (default 2) for window $1 to go
  for _ in $(seq $(( ${2:-2} * 10 ))); do
    is_shown "$1" || return 0
    sleep 0.1
  done
  return 1
}
close_named() {  # the window manager's close of the first shown window named $1
  local w
  w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
  [ -n "$w" ] || return 0
  xdotool windowactivate --sync "$w" key alt+F4 2>/dev/null
  gone "$w" || true
  sleep 0.2
}
# An area dragged with a rest before the release, its bar's record button, two seconds.
area_recording() {
  link 'glimmet://capture-area'
  sleep 1.5
  xdotool mousemove 400 300 mousedown 1; sleep 0.2
  xdotool mousemove 600 400; sleep 0.2
  xdotool mousemove 800 600; sleep 1.2
  xdotool mouseup 1; sleep 0.5
  xdotool mousemove 770 629 click 1; sleep "$record_secs"
  xdotool key Escape; sleep 1.5  # stopped: the playback window
}
# The pill's close, which asks about an unsaved clip, and Discard; its buttons stand right of
# the pill's middle.
close_pill() {
  local w X Y WIDTH HEIGHT
  w=$(shown 'Vexil Region Mini' with_role)
  [ -n "$w" ] || return 0
  eval "$(xdotool getwindowgeometry --shell "$w")"
  xdotool mousemove $(( X + WIDTH / 2 + 76 )) $(( Y + HEIGHT / 2 )) click 1; sleep 0.6
  xdotool mousemove $(( X + WIDTH / 2 + 130 )) $(( Y + HEIGHT / 2 )) click 1; sleep 1
}
recording_to_pill() {
  area_recording
  xdotool mousemove 600 400 click 1; sleep 0.3
  xdotool key Escape; sleep 1.2  # the pill
  close_pill
}
# The window manager's close steps the clip aside into the pill, as Escape does.
recording_closed_by_wm() {
  area_recording
  close_named "Region Recording"
  close_pill
}
named() {  # the shown windows named $1
  xdotool search --onlyvisible --name "$1" 2>/dev/null || true
}
with_role() {  # the shown windows of ours whose role is $1
  local w
  for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    xprop -id "$w" WM_WINDOW_ROLE 2>/dev/null | grep -qF "= \"$1\"" && echo "$w"
  done
}
shown() {  # waits up to 4 s for a shown window named $1 (found by $2, else by name); its id
  local w=
  for _ in $(seq 40); do
    w=$("${2:-named}" "$1" | head -n 1) || true
    [ -n "$w" ] && break
    sleep 0.1
  done
  echo "$w"
}
into_editor() {  # a full-screen shot into the editor, closed with Ctrl+W
  link 'glimmet://capture-fullscreen?action=annotate'
  local w
  w=$(shown ' Annotate$')  # "<file> – Annotate"
  [ -n "$w" ] || return 0
  sleep 0.5
  # A key sent while the window manager still hands the focus over goes elsewhere: again.
  for _ in 1 2 3; do
    xdotool windowactivate --sync "$w" 2>/dev/null; sleep 0.3
    xdotool key ctrl+w
    gone "$w" 1 && break
  done
  sleep 0.2
  return 0
}
pinned() {  # a full-screen shot pinned, pressed, and closed with Escape (a press may begin a
  # window manager's move, which an Escape ends first)
  pins() { { xdotool search --onlyvisible --name 'Pinned Screenshot' 2>/dev/null || true; } | wc -l; }
  local before
  before=$(pins)
  link 'glimmet://capture-fullscreen?action=pin'
  for _ in $(seq 40); do [ "$(pins)" -gt "$before" ] && break; sleep 0.1; done
  sleep 0.7  # drawn and ready for the press
  xdotool mousemove 300 200 click 1; sleep 0.8
  for _ in 1 2 3; do
    xdotool key Escape
    for _ in $(seq 8); do
      sleep 0.1
      [ "$(pins)" -le "$before" ] && return 0
    done
  done
  return 0
}
read_ms=()
unread=0
recognise() {  # the line read into the clipboard; its time in milliseconds joins read_ms
  local w X Y WIDTH HEIGHT t0 t1 text=none
  w=$(shown '^xmessage$')
  [ -n "$w" ] || return 0
  eval "$(xdotool getwindowgeometry --shell "$w")"
  printf none | xclip -selection clipboard
  t0=$(date +%s%N)
  link "glimmet://capture-text?x=$X&y=$Y&width=$WIDTH&height=$(( HEIGHT / 2 ))"
  # Bounded by time, not by a count of looks: each look starts a program, slow on a busy machine.
  while [ $(( ($(date +%s%N) - t0) / 1000000 )) -lt "$read_limit_ms" ]; do
    text=$(xclip -o -selection clipboard 2>/dev/null) || true
    [ "$text" != none ] && break
    sleep 0.025
  done
  t1=$(date +%s%N)
  if [ "$text" = none ]; then
    unread=$(( unread + 1 ))
    echo "soak: the line was not in the clipboard $(( read_limit_ms / 1000 )) s after its link;" \
      "the agent's last lines:" >&2
    grep -e 'shot recognize' -e 'warning' -e 'shot toast' "$log" 2>/dev/null | tail -n 8 >&2 || true
  fi
  read_ms+=($(( (t1 - t0) / 1000000 )))
  sleep 0.3
}
held_ms=()  # the readings after the first of each round
median_held() {  # the median of held_ms from index $1, $2 of them
  printf '%s\n' "${held_ms[@]:$1:$2}" | sort -n |
    awk '{v[NR] = $1}
      END {printf "%.0f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
captures=0
rounds=0
round() {
  recognise
  for _ in $(seq "$held_reads"); do
    recognise
    held_ms+=("${read_ms[-1]}")
  done
  into_editor
  pinned
  for _ in $(seq "$saves"); do link 'glimmet://capture-fullscreen?action=save'; sleep 0.6; done
  link 'glimmet://open-history'; shown 'History' >/dev/null; close_named "History"
  link 'glimmet://open-settings'; shown 'Settings$' >/dev/null; close_named "Settings"
  captures=$(( captures + 3 + held_reads + saves ))
  rounds=$(( rounds + 1 ))
  # Both ways out every round: the warm-up has then used each road once before the counts start.
  recording_to_pill
  recording_closed_by_wm
  captures=$(( captures + 2 ))
}

held() {  # threads descriptors mapped-windows rss-kB
  local mapped
  mapped=$({ xdotool search --onlyvisible --pid "$agent" 2>/dev/null || true; } | wc -l)
  echo "$(ls /proc/"$agent"/task | wc -l) $(ls /proc/"$agent"/fd | wc -l) $mapped" \
    "$(awk '/^VmRSS/ {print $2}' /proc/"$agent"/status)"
}
switches() {  # "tid count" of every thread
  for t in /proc/"$agent"/task/*; do
    echo "${t##*/} $(awk '/^voluntary_ctxt_switches/ {print $2}' "$t/status")"
  done
}
wakeups() {  # wake-ups a second over $1 seconds, of the threads alive at both ends
  local before after
  before=$(switches)
  sleep "$1"
  after=$(switches)
  awk -v s="$1" 'NR == FNR {was[$1] = $2; next} ($1 in was) {d += $2 - was[$1]}
    END {printf "%.2f", d / s}' <(echo "$before") <(echo "$after")
}

echo "soak: load $(cut -d' ' -f1-3 /proc/loadavg) (a shared machine: figures vary with it)"
# The worker pool lets its threads (each with an eventfd) go after 30 s without work: the full
# form rests that long before each count, the short form waits for the counts to come back.
for _ in $(seq "$warm"); do round; done
first_read=$(median_held 0 $(( warm * held_reads )))
[ "$short" = 1 ] || sleep 35
read -r t0 f0 w0 r0 <<<"$(held)"
c0=$captures
measured=$(( warm * 2 ))
for i in $(seq "$measured"); do
  round
  [ "$i" = $(( measured / 2 )) ] && r_half=$(awk '/^VmRSS/ {print $2}' /proc/"$agent"/status)
done
last_read=$(median_held $(( ${#held_ms[@]} - warm * held_reads )) $(( warm * held_reads )))
if [ "$short" = 1 ]; then
  for _ in $(seq 90); do
    read -r t1 f1 w1 r1 <<<"$(held)"
    [ "$t1" -le "$t0" ] && [ "$f1" -le "$f0" ] && [ "$w1" -le "$w0" ] && break
    sleep 0.5
  done
else
  sleep 35
  read -r t1 f1 w1 r1 <<<"$(held)"
fi
idle=n/a
[ "$short" = 1 ] || idle=$(wakeups 20)
per100() { awk -v d="$1" -v c=$(( captures - c0 )) 'BEGIN {printf "%+.1f", d * 100 / c}'; }
mb() { awk -v k="$1" 'BEGIN {printf "%+.1f", k / 1024}'; }
{
  echo "soak: $captures captures ($(( captures - c0 )) after the warm-up), load at the end" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
  echo "  threads $t0 -> $t1 ($(per100 $(( t1 - t0 ))) per 100 captures)"
  echo "  descriptors $f0 -> $f1 ($(per100 $(( f1 - f0 ))) per 100 captures)"
  echo "  mapped windows $w0 -> $w1 ($(per100 $(( w1 - w0 ))) per 100 captures)"
  echo "  RSS $(( r0 / 1024 )) MB -> $(( r1 / 1024 )) MB: $(mb $(( r_half - r0 ))) MB over the first" \
    "half of the measured rounds, $(mb $(( r1 - r_half ))) MB over the second"
  echo "  text recognition with the engines held (median): ${first_read} ms in the warm-up rounds," \
    "${last_read} ms in as many last rounds (every reading: ${read_ms[*]})"
  echo "  wake-ups with the capture bar open afterwards: $idle a second"
} | tee ${SOAK_REPORT:+"$SOAK_REPORT"}
fail=0
[ "$unread" = 0 ] || { echo "soak: $unread reading(s) never reached the clipboard" >&2; fail=1; }
[ "$t1" -le "$t0" ] || { echo "soak: threads grew" >&2; fail=1; }
[ "$f1" -le "$f0" ] || { echo "soak: descriptors grew" >&2; fail=1; }
[ "$w1" -le "$w0" ] || { echo "soak: windows grew" >&2; fail=1; }
[ $(( r1 - r_half )) -le $(( 10 * 1024 )) ] ||
  { echo "soak: RSS grew past 10 MB over the second half" >&2; fail=1; }
[ "$short" = 1 ] && exit "$fail"
awk -v w="$idle" 'BEGIN {exit !(w <= 2)}' || { echo "soak: idle wakes too often" >&2; fail=1; }
awk -v a="$first_read" -v b="$last_read" 'BEGIN {exit !(b <= a * 1.2)}' ||
  { echo "soak: text recognition slowed down" >&2; fail=1; }
exit "$fail"
