#!/usr/bin/env bash
# The agent fed hostile files through links, as a script or another user could: for each input
# (a table below), the agent's peak RSS while it handles the input, its main thread's longest
# block (told by the agent itself: VEXIL_MAIN_STALL_LOG) with the CPU the main thread used in it
# (a block with little CPU is the machine's load, not the program's work), the longest answer
# time of hand-offs sent every 50 ms meanwhile, and the answer time of one hand-off right after.
# Targets: peak RSS within the budget given per row, no block of the main thread over 100 ms,
# hand-offs answered within 1 s, the agent up. Then: a save while another program holds the
# history told saved within 1 s, and a fresh start over 2 GB desktop files answered within 1 s
# under 300 MB.
# Needs an X11 display (DISPLAY), python3 and the built program.
# Usage: bench/hostile_links.sh [build folder]
set -u
build=${1:-build}
glimmet=$(realpath "$build/app/glimmet")
work=$(mktemp -d /tmp/glimmet-hostile-XXXXXX)
trap 'kill "$agent" 2>/dev/null; wait "$agent" 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/home/.config
export VEXIL_MAIN_STALL_LOG=$work/stalls
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/Glimmet" && chmod 700 "$XDG_RUNTIME_DIR"
# The log is on, to count the refusals.
echo '{"advanced": {"verbose_log": true}}' >"$XDG_CONFIG_HOME/Glimmet/settings.json"

python3 - "$work" <<'PY'
import struct, sys, zlib, zipfile, io
d = sys.argv[1]
def chunk(t, b):
    return struct.pack(">I", len(b)) + t + b + struct.pack(">I", zlib.crc32(t + b) & 0xffffffff)
def png(w, h, depth, colour, rows):
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, colour, 0, 0, 0))
            + chunk(b"IDAT", rows) + chunk(b"IEND", b""))
# 16384 x 16384, one bit a pixel, all white: 33 KB of file, 1 GiB of BGRA.
z = zlib.compressobj(9)
row = b"\0" + b"\xff" * (16384 // 8)
big = png(16384, 16384, 1, 0, b"".join(z.compress(row) for _ in range(16384)) + z.flush())
open(f"{d}/big.png", "wb").write(big)
# A JPEG cut after 5.9 KB whose header says 16000 x 16000.
sof = b"\xff\xc0" + struct.pack(">HBHHB", 11, 8, 16000, 16000, 1) + b"\x01\x11\x00"
open(f"{d}/cut.jpg", "wb").write((b"\xff\xd8" + sof).ljust(5900, b"\x55"))
# A GIF of a 1 x 1 screen and a 65535 x 65535 frame.
gif = b"GIF89a" + struct.pack("<HHBBB", 1, 1, 0x80, 0, 0) + b"\0\0\0\xff\xff\xff"
gif += b"," + struct.pack("<HHHHB", 0, 0, 65535, 65535, 0) + b"\x02"
gif += (b"\xff" + b"\x00" * 255) * 11000
open(f"{d}/frame.gif", "wb").write(gif)
# A classic TIFF whose last entry is an 8-byte type.
t = b"II*\0\x08\0\0\0\x02\0"
for tag in (256, 257):
    t += struct.pack("<HHI", tag, 16, 1) + struct.pack("<I", 100000)
open(f"{d}/long8.tif", "wb").write(t)
# Packages: a tiny one whose background claims 16384 x 16384, one with a 60 MB wallpaper of zeros.
def package(path, entries):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as zf:
        for name, data in entries:
            zf.writestr(name, data)
    open(path, "wb").write(buf.getvalue())
header = png(16384, 16384, 8, 6, b"")[:33] + b"\0" * 64
package(f"{d}/tiny.glim", [("project.json", b'{"meta":{"canvas":[16384,16384]},"background":{}}'),
                           ("background.png", header)])
# A small picture that claims a huge size: a 16384 x 16384 header and 64 bytes.
open(f"{d}/claim.png", "wb").write(png(16384, 16384, 8, 6, b"")[:33] + b"\0" * 64)
# An ordinary 800 x 600 picture.
rows = b"".join(b"\0" + bytes(v for x in range(800) for v in (x * 255 // 800, y * 255 // 600, 128))
                for y in range(600))
open(f"{d}/normal.png", "wb").write(png(800, 600, 8, 2, zlib.compress(rows)))
small = png(4, 3, 8, 2, zlib.compress((b"\0" + b"\x80" * 12) * 3))
package(f"{d}/wall.glim", [("project.json",
                            b'{"meta":{"canvas":[4,3]},"background":{"style":{"wallpaper":"w.png"}}}'),
                           ("background.png", small), ("w.png", b"\0" * (60 << 20))])
PY

"$glimmet" >"$work/agent.log" 2>&1 &
agent=$!
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/glim.tarnell.app" ] && break; sleep 0.1; done
# Start-up and first-use costs (the first hand-off, the first toast) are paid before the table.
sleep 2
"$glimmet" 'glimmet://show-desktop-icons' "glimmet://open-annotate?filepath=$work/none.png" 2>/dev/null
sleep 3
pid=$agent
kb() { awk -v k="$1:" '$1 == k { print $2 }' "/proc/$pid/status"; }
now() { date +%s.%N; }
handoff() {  # seconds a hand-off takes to be answered
  local t0; t0=$(now)
  "$glimmet" 'glimmet://show-desktop-icons' 2>>"$work/handoff.err" || echo "hand-off failed" >>"$work/handoff.err"
  echo "$(now) - $t0" | bc
}

ok=1
# name | links | settle seconds | peak RSS target (kB)
rows=(
  "png 16384^2 to capture-text|glimmet://capture-text?filepath=$work/big.png|20|3145728"
  "two of them|glimmet://capture-text?filepath=$work/big.png glimmet://capture-text?filepath=$work/big.png|30|3145728"
  "truncated jpeg 16000^2|glimmet://open-annotate?filepath=$work/cut.jpg|5|524288"
  "gif 1x1 screen 65535^2 frame|glimmet://open-annotate?filepath=$work/frame.gif glimmet://open-annotate?filepath=$work/frame.gif|5|524288"
  "tiff LONG8|glimmet://open-annotate?filepath=$work/long8.tif|3|524288"
  "563-byte package 16384^2|glimmet://open-annotate?filepath=$work/tiny.glim glimmet://open-annotate?filepath=$work/tiny.glim glimmet://open-annotate?filepath=$work/tiny.glim|5|524288"
  "package with a 60 MB wallpaper|glimmet://open-annotate?filepath=$work/wall.glim|5|786432"
  # Five senders of 100 links each (one sender hands over at most 256).
  "500 capture links at once|FLOOD:5:100:glimmet://capture-fullscreen?action=save|30|1048576"
  "300 capture-text links of 800x600|FLOOD:3:100:glimmet://capture-text?filepath=$work/normal.png|30|524288"
  # A 1 GiB picture is past the whole picture budget: refused at once on every road.
  "png 16384^2 opened to annotate|glimmet://open-annotate?filepath=$work/big.png|5|524288"
  "png 16384^2 pinned|glimmet://pin?filepath=$work/big.png|5|524288"
)
# The longest block of the main thread (ms) that ended after the time given, the main thread's
# CPU (ms) in it, and the most CPU in any one block since.
block_since() {
  awk -v t="$1" '$1 >= t { if ($2 > m) { m = $2; c = $3 } if ($3 > w) w = $3 }
    END { print m + 0, c + 0, w + 0 }' "$VEXIL_MAIN_STALL_LOG" 2>/dev/null || echo 0 0 0
}
printf '%-34s %12s %9s %7s %8s %14s %12s %s\n' input "peak kB" "block ms" "cpu ms" "max cpu" \
  "longest s" "after s" result
for row in "${rows[@]}"; do
  IFS='|' read -r name links settle target <<<"$row"
  echo 5 >"/proc/$pid/clear_refs" 2>/dev/null  # resets the peak to the present size
  started=$(now)
  if [[ $links == FLOOD:* ]]; then
    IFS=: read -r _ senders each link <<<"$links"
    for _ in $(seq "$senders"); do
      # shellcheck disable=SC2046
      "$glimmet" $(for _ in $(seq "$each"); do echo "$link"; done) 2>>"$work/handoff.err" &
    done
    wait $(jobs -p | grep -vx "$agent")
  else
    # shellcheck disable=SC2086
    "$glimmet" $links 2>>"$work/handoff.err"
  fi
  longest=0
  end=$(echo "$(now) + $settle" | bc)
  while [ "$(echo "$(now) < $end" | bc)" = 1 ]; do
    t=$(handoff)
    [ "$(echo "$t > $longest" | bc)" = 1 ] && longest=$t
    sleep 0.05
  done
  after=$(handoff)
  peak=$(kb VmHWM)
  read -r block cpu most_cpu <<<"$(block_since "$started")"
  result=ok
  kill -0 "$pid" 2>/dev/null || result="agent gone"
  [ "${peak:-0}" -le "$target" ] || result="peak over $target kB"
  [ "$(echo "$longest <= 1" | bc)" = 1 ] && [ "$(echo "$after <= 1" | bc)" = 1 ] || result="slow hand-off"
  [ "$block" -le 100 ] || result="main thread blocked $block ms"
  [ "$result" = ok ] || ok=0
  printf '%-34s %12s %9s %7s %8s %14.3f %12.3f %s\n' "$name" "$peak" "$block" "$cpu" \
    "$most_cpu" "$longest" "$after" "$result"
  xdotool key Escape 2>/dev/null; xdotool key Escape 2>/dev/null
done
# Timed in the agent's own log: the huge-claim picture refused after a capture and with an editor
# open (target 100 ms from its hand-off), and a normal picture after two hostile ones shown in an
# editor (target 1 s).
log=$HOME/.local/state/Glimmet/glimmet.log
# Seconds of the agent's log clock at the first line holding $1 after line $2 (empty: none within
# 10 s).
log_time() {
  for _ in $(seq 200); do
    t=$(tail -n +"$(($2 + 1))" "$log" 2>/dev/null | grep -F -- "$1" | head -1 |
      sed -n 's/^\[vexil +\([0-9.]*\)s\].*/\1/p')
    [ -n "$t" ] && { echo "$t"; return; }
    sleep 0.05
  done
}
claim_link="glimmet://open-annotate?filepath=$work/claim.png"
for before in "glimmet://capture-fullscreen?action=save" "glimmet://open-annotate?filepath=$work/normal.png"; do
  "$glimmet" "$before" 2>>"$work/handoff.err"
  sleep 1
  from=$(wc -l <"$log")  # only this case's lines
  "$glimmet" "$claim_link" 2>>"$work/handoff.err"
  asked=$(log_time "url scheme: open $claim_link" "$from")
  refused=$(log_time "picture refused: $work/claim.png" "$from")
  took=$(echo "${refused:-99} - ${asked:-0}" | bc)
  result=ok
  [ "$(echo "$took <= 0.1" | bc)" = 1 ] || { result="slow refusal"; ok=0; }
  printf '%-60s %8.3f s %s\n' "huge claim refused after ${before%%\?*}" "$took" "$result"
  xdotool key Escape 2>/dev/null; xdotool key Escape 2>/dev/null
done
# The 1-bit 16384^2 picture on the editor and pin roads, refused at once (target 100 ms).
for road in open-annotate pin; do
  from=$(wc -l <"$log")
  link="glimmet://$road?filepath=$work/big.png"
  "$glimmet" "$link" 2>>"$work/handoff.err"
  asked=$(log_time "url scheme: open $link" "$from")
  refused=$(log_time "picture refused: $work/big.png" "$from")
  took=$(echo "${refused:-99} - ${asked:-0}" | bc)
  result=ok
  [ "$(echo "$took <= 0.1" | bc)" = 1 ] || { result="slow refusal"; ok=0; }
  printf '%-60s %8.3f s %s\n' "1-bit png 16384^2 refused on $road" "$took" "$result"
done
# The editor's title: "Annotate", or the file's name, a dash and "Annotate".
editors() { xdotool search --onlyvisible --name 'Annotate$' 2>/dev/null | wc -l; }
had=$(editors)
t0=$(now)
"$glimmet" "glimmet://open-annotate?filepath=$work/cut.jpg" "$claim_link" \
  "glimmet://open-annotate?filepath=$work/normal.png" 2>>"$work/handoff.err"
while [ "$(editors)" -le "$had" ] && [ "$(echo "$(now) - $t0 < 10" | bc)" = 1 ]; do sleep 0.02; done
took=$(echo "$(now) - $t0" | bc)
result=ok
[ "$(echo "$took <= 1" | bc)" = 1 ] || { result="slow open"; ok=0; }
printf '%-60s %8.3f s %s\n' "normal picture after two hostile ones" "$took" "$result"
xdotool key Escape 2>/dev/null; xdotool key Escape 2>/dev/null

# A normal picture right after the 1-bit 16384^2 one opens in an editor (target 1 s).
had=$(editors)
t0=$(now)
"$glimmet" "glimmet://open-annotate?filepath=$work/big.png" \
  "glimmet://open-annotate?filepath=$work/normal.png" 2>>"$work/handoff.err"
while [ "$(editors)" -le "$had" ] && [ "$(echo "$(now) - $t0 < 10" | bc)" = 1 ]; do sleep 0.02; done
took=$(echo "$(now) - $t0" | bc)
result=ok
[ "$(echo "$took <= 1" | bc)" = 1 ] || { result="slow open"; ok=0; }
printf '%-60s %8.3f s %s\n' "normal picture after the 1-bit png 16384^2" "$took" "$result"
xdotool key Escape 2>/dev/null; xdotool key Escape 2>/dev/null

# Another program holds the history's lock for 30 s: a capture to save is told saved within 1 s
# (the capture road does not wait for the history), and the shot is listed once the hold ends.
# The refusals of the rows before, each naming its picture, have their turns in the toast first.
for _ in $(seq 10); do
  told=$(grep -c "shot toast: " "$log")
  sleep 1.2
  [ "$(grep -c "shot toast: " "$log")" = "$told" ] && break
done
shots_dir=$(dirname "$(find "$HOME" -name '.vexil-shots.json' | head -1)")
python3 -c '
import fcntl, sys, time
f = open(sys.argv[1], "a")
fcntl.flock(f, fcntl.LOCK_EX)
open(sys.argv[2], "w").close()
time.sleep(30)' "$shots_dir/.vexil-shots.json.lock" "$work/locked" &
holder=$!
for _ in $(seq 100); do [ -e "$work/locked" ] && break; sleep 0.05; done
from=$(wc -l <"$log")
link="glimmet://capture-fullscreen?action=save"
"$glimmet" "$link" 2>>"$work/handoff.err"
asked=$(log_time "url scheme: open $link" "$from")
saved=$(log_time "shot toast: Saved" "$from")
took=$(echo "${saved:-99} - ${asked:-0}" | bc)
result=ok
[ "$(echo "$took <= 1" | bc)" = 1 ] || { result="not told saved"; ok=0; }
printf '%-60s %8.3f s %s\n' "history lock held by another program: saved" "$took" "$result"
kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null

# Every capture of the flood is a shot on disk, listed in the history (given a minute to finish).
count_shots() { find "$HOME" -name 'Glimmet-*.png' | wc -l; }
for _ in $(seq 60); do [ "$(count_shots)" -ge 500 ] && break; sleep 1; done
shots=$(count_shots)
listed=$(find "$HOME" -name '.vexil-shots.json' -exec python3 -c '
import json, sys
paths = set()
def walk(v):
    if isinstance(v, dict):
        if isinstance(v.get("path"), str): paths.add(v["path"])
        for x in v.values(): walk(x)
    elif isinstance(v, list):
        for x in v: walk(x)
for f in sys.argv[1:]: walk(json.load(open(f)))
print(len(paths))' {} + 2>/dev/null)
echo "shots on disk: $shots, listed in the history: ${listed:-0} (500 captures asked for)"
[ "$shots" -ge 500 ] && [ "${listed:-0}" -ge "$shots" ] || { echo "shots missing"; ok=0; }
echo "wallpapers in the runtime folder: $(find "$XDG_RUNTIME_DIR" -name '*wall*' | wc -l)"
echo "refusals logged: $(cat "$HOME/.local/state/Glimmet/glimmet.log" 2>/dev/null |
  grep -c 'refused\|too large')"

# Files of the desktop and of an earlier run, each 2 GB of hole, at a fresh agent's start (a home
# of its own): the first link is answered within 1 s and the agent stays under 300 MB.
huge_home=$work/huge
mkdir -p "$huge_home/.config/Glimmet" "$huge_home/.local/state/Glimmet/crashes/pending" \
  "$huge_home/run" && chmod 700 "$huge_home/run"
echo '{"advanced": {"crash_reporting": true, "crash_upload_url": "http://127.0.0.1:9/u"}}' \
  >"$huge_home/.config/Glimmet/settings.json"
for f in .config/user-dirs.dirs .config/Glimmet/recording-stage.json \
  .local/state/Glimmet/crashes/pending/report.json; do
  printf '{' >"$huge_home/$f" && truncate -s 2G "$huge_home/$f"
done
(
  export HOME=$huge_home XDG_RUNTIME_DIR=$huge_home/run XDG_CONFIG_HOME=$huge_home/.config
  "$glimmet" >"$work/huge-agent.log" 2>&1 &
  huge_agent=$!
  t0=$(now)
  answered=""
  while [ "$(echo "$(now) - $t0 < 20" | bc)" = 1 ]; do
    "$glimmet" 'glimmet://show-desktop-icons' 2>/dev/null && { answered=$(now); break; }
    sleep 0.05
  done
  peak=$(awk '$1 == "VmHWM:" { print $2 }' "/proc/$huge_agent/status")
  kill "$huge_agent" 2>/dev/null; wait "$huge_agent" 2>/dev/null
  took=$(echo "${answered:-99} - $t0" | bc)
  result=ok
  [ "$(echo "$took <= 1" | bc)" = 1 ] || result="slow first answer"
  [ "${peak:-0}" -le 307200 ] || result="peak over 307200 kB"
  printf '%-60s %8.3f s %8s kB %s\n' "2 GB user-dirs.dirs, stage and crash report at start" \
    "$took" "$peak" "$result"
  [ "$result" = ok ]
) || ok=0
echo "load: $(uptime)"
[ $ok = 1 ] && echo PASS || { echo FAIL; tail -20 "$work/agent.log"; cat "$work/handoff.err"; exit 1; }
