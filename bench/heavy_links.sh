#!/usr/bin/env bash
# The agent under heavy links, as a script or a user meets it: 30 add-quick-access-overlay links
# to a 5600 x 5600 PNG, then capture-fullscreen?action=save. Checks that the agent stays up, that
# its peak RSS stays within 2 GiB, that the capture is on disk within 5 s, and that its RSS comes
# back within 20 MB of its idle size. Needs an X11 display (DISPLAY) and the built program.
# Usage: bench/heavy_links.sh [build folder]
set -u
build=${1:-build}
glimmet=$(realpath "$build/app/glimmet")
work=$(mktemp -d)
trap 'kill "$agent" 2>/dev/null; wait "$agent" 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# One colour: 133 KB of file, 125 MB of pixels.
python3 - "$work/big.png" <<'PY'
import struct, sys, zlib
w = h = 5600
row = b"\0" + bytes([0x33, 0x66, 0xcc]) * w
z = zlib.compressobj(9)
data = b"".join(z.compress(row) for _ in range(h)) + z.flush()
def chunk(t, d):
    return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
with open(sys.argv[1], "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", data) + chunk(b"IEND", b""))
PY

"$glimmet" >"$work/agent.log" 2>&1 &
agent=$!
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/glim.tarnell.app" ] && break; sleep 0.1; done
sleep 2
kb() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }
pid=$(pgrep -n -P "$agent" 2>/dev/null || echo "$agent")
[ -r "/proc/$pid/status" ] || pid=$agent
idle=$(kb "$pid" VmRSS)

links=()
for _ in $(seq 30); do links+=("glimmet://add-quick-access-overlay?filepath=$work/big.png"); done
"$glimmet" "${links[@]}"
start=$(date +%s.%N)
"$glimmet" 'glimmet://capture-fullscreen?action=save'
saved=""
while [ -z "$saved" ]; do
  saved=$(find "$HOME" -name 'Glimmet-*.png' -print -quit)
  [ "$(echo "$(date +%s.%N) - $start > 20" | bc)" = 1 ] && break
  sleep 0.05
done
latency=$(echo "$(date +%s.%N) - $start" | bc)
# The pictures are done when their cards have closed (they close by themselves after a few
# seconds; a card holds its shot for pin, copy and drag) and the agent's size holds still for five
# seconds (at most 3 minutes).
cards() {  # the result cards, by their role
  xwininfo -root -tree 2>/dev/null | awk '/"Glimmet"/ {print $1}' |
    while read -r w; do xprop -id "$w" WM_WINDOW_ROLE 2>/dev/null; done |
    grep -c '"Vexil Shot Overlay"'
}
for _ in $(seq 60); do [ "$(cards)" -gt 0 ] && break; sleep 0.5; done
for _ in $(seq 240); do [ "$(cards)" -eq 0 ] && break; sleep 1; done
last=0 still=0
for _ in $(seq 180); do
  now=$(kb "$pid" VmRSS)
  if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; fi
  last=$now
  [ $still -ge 5 ] && break
  sleep 1
done
alive=yes; kill -0 "$pid" 2>/dev/null || alive=no
peak=$(kb "$pid" VmHWM)
after=$(kb "$pid" VmRSS)
echo "agent up: $alive"
echo "capture saved: ${saved:-none} after ${latency} s (target <= 5 s)"
echo "RSS idle ${idle} kB, peak ${peak} kB (target <= 2097152 kB), after ${after} kB (target <= idle + 20480 kB)"
echo "load: $(uptime)"
ok=1
[ "$alive" = yes ] || ok=0
[ -n "$saved" ] && [ "$(echo "$latency <= 5" | bc)" = 1 ] || ok=0
[ "${peak:-0}" -le 2097152 ] || ok=0
[ "${after:-0}" -le $((idle + 20480)) ] || ok=0
[ $ok = 1 ] && echo PASS || { echo FAIL; tail -20 "$work/agent.log"; exit 1; }
