#!/usr/bin/env bash
# Runs the monitor and the minimal Qt tray tool side by side on one desktop
# for SECONDS (default 60) and prints each one's CPU share, peak and final
# resident memory, and the growth of the resident memory over the run; and
# the same for the proportional set size (PSS, sampled every 5 s), which
# counts a page shared with other processes (the Qt libraries, the C
# library) only in part, where the resident size counts it whole.
# Usage: bench/footprint/footprint.sh [SECONDS] [BUILD_DIR]
# Needs a desktop with a notification area (DISPLAY set); without one it
# starts Xvfb, openbox and trayer itself (the packages must be installed) on
# display XDISPLAY (default :97).
# TRAFFIC=bursts (the default) sends bursts of a few megabytes over the
# loopback for the whole run; TRAFFIC=none sends nothing (run it in a
# network namespace of its own, with its loopback up, to keep other traffic
# out: the counters then stay still, as the monitor's ping is off here).
# WARMUP (seconds, default 3) passes before the measuring starts: 150 puts
# the whole measured run in the graph's scrolling state.
set -euo pipefail
secs="${1:-60}"
build="${2:-build}"
cd "$(dirname "$0")/../.."
monitor="$build/monitor/app/Vantrel"
minimal="$build/bench/footprint/bench_minimal_tray"
[ -x "$monitor" ] && [ -x "$minimal" ] || { echo "build first: $monitor, $minimal" >&2; exit 2; }

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  export DISPLAY="${XDISPLAY:-:97}"
  Xvfb "$DISPLAY" -screen 0 1280x900x24 >/dev/null 2>&1 & pids+=($!); sleep 1
  openbox >/dev/null 2>&1 & pids+=($!); sleep 0.5
  trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 & pids+=($!); sleep 1
fi

# The monitor gets its own platform root and program folder; nothing it does
# reaches beyond the machine (no update check, ping to 127.0.0.1 if enabled).
mkdir -p "$work/prog" "$work/root/registry" "$work/home"
cp "$monitor" "$work/prog/Vantrel"
# Settings before the first start: no update check, and every display on
# (graph, meters, the three-bar icon and the three number icons). WATCHING
# picks the interface by its place in the monitor's list (lo is usually 0);
# IFACE names that same interface for the minimal tool, so that both count
# the same traffic (the loopback bursts below by default).
# A key name in the hive writes each backslash twice: four here, in an unquoted
# here-document. (A hive that does not read is moved aside and starts empty.)
cat >"$work/root/registry/user.reg" <<REG
VANTREL REGISTRY 1
[Software\\\\Kelmora\\\\Vantrel\\\\Settings]
"AutoUpdate"="0"
"PingHost"="127.0.0.1"
"WatchingIP"=" ${WATCHING:-0}"
"ShowSystrayBars"="True"
"ShowSystrayValues"="True"
"ShowSystrayTypeValues"="1"
[Software\\\\Kelmora\\\\Maker]
"VersionCheck"="http://127.0.0.1:9/"
"Download"="http://127.0.0.1:9/"
"HomePage"="http://127.0.0.1:9/"
REG
# Traffic on the loopback for the whole run: bursts of a few megabytes.
if [ "${TRAFFIC:-bursts}" != none ]; then
python3 - "$secs" >/dev/null 2>&1 <<'PY' & pids+=($!)
import socket, sys, threading, time
end = time.time() + float(sys.argv[1]) + 10
srv = socket.socket(); srv.bind(("127.0.0.1", 0)); srv.listen(1)
def sink():
    c, _ = srv.accept()
    while c.recv(1 << 16):
        pass
threading.Thread(target=sink, daemon=True).start()
out = socket.create_connection(srv.getsockname())
block = b"x" * (1 << 16)
while time.time() < end:
    for _ in range(int(time.time() * 7) % 60 + 4):
        out.sendall(block)
    time.sleep(0.5)
PY
fi
VANTREL_ROOT="$work/root" HOME="$work/home" "$work/prog/Vantrel" >/dev/null 2>&1 & mon=$!; pids+=($mon)
HOME="$work/home" "$minimal" "${IFACE:-lo}" >/dev/null 2>&1 & min=$!; pids+=($min)
sleep "${WARMUP:-3}"
# A settings file the monitor could not read would leave it on its defaults.
if compgen -G "$work/root/registry/*.corrupt-*" >/dev/null; then
  echo "the monitor could not read the settings written for it" >&2; exit 3
fi

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# CPU time in nanoseconds, summed over the process's threads: far finer than
# the clock ticks above (a tool this small uses only a handful of them a
# minute). A thread that ends during the run takes its time with it, so the
# tick count is reported beside it as a check.
cpuns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }'; }
rss() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
hwm() { awk '/^VmHWM/ {print $2}' "/proc/$1/status"; }
pss() { awk '/^Pss:/ {print $2}' "/proc/$1/smaps_rollup"; }
hz=$(getconf CLK_TCK)
m0=$(ticks $mon); n0=$(ticks $min); mc0=$(cpuns $mon); nc0=$(cpuns $min); mr0=$(rss $mon); nr0=$(rss $min)
mp0=$(pss $mon); np0=$(pss $min); mpmax=$mp0; npmax=$np0
t0=$(date +%s.%N)
end=$(( $(date +%s) + secs ))
while [ "$(date +%s)" -lt "$end" ]; do
  left=$(( end - $(date +%s) ))
  sleep $(( left < 5 ? left : 5 ))
  p=$(pss $mon); [ "$p" -gt "$mpmax" ] && mpmax=$p
  p=$(pss $min); [ "$p" -gt "$npmax" ] && npmax=$p
done
m1=$(ticks $mon); n1=$(ticks $min); mc1=$(cpuns $mon); nc1=$(cpuns $min); t1=$(date +%s.%N)
mp1=$(pss $mon); np1=$(pss $min)
report() { # name cpu-ns cpu-ticks rss0 pid
  awk -v n="$1" -v c="$2" -v t="$3" -v hz="$hz" -v s="$(echo "$t1 - $t0" | bc)" -v r0="$4" -v r1="$(rss $5)" -v h="$(hwm $5)" \
    'BEGIN { printf "%-10s cpu %6.3f %% (ticks %6.3f %%)  peak rss %7.1f MiB  rss %7.1f MiB  growth %+7.1f KiB\n", n, 100*c/1e9/s, 100*t/hz/s, h/1024, r1/1024, r1-r0 }'
}
report monitor $((mc1 - mc0)) $((m1 - m0)) "$mr0" $mon
report minimal $((nc1 - nc0)) $((n1 - n0)) "$nr0" $min
reportpss() { # name pss0 pss1 pssmax
  awk -v n="$1" -v p0="$2" -v p1="$3" -v pm="$4" \
    'BEGIN { printf "%-10s peak pss %7.1f MiB  pss %7.1f MiB  growth %+7.1f KiB\n", n, pm/1024, p1/1024, p1-p0 }'
}
reportpss monitor "$mp0" "$mp1" "$mpmax"
reportpss minimal "$np0" "$np1" "$npmax"
awk -v a=$((mc1 - mc0)) -v b=$((nc1 - nc0)) 'BEGIN { if (b > 0) printf "cpu ratio monitor/minimal %.2f\n", a/b; else print "cpu ratio: minimal used no measurable cpu" }'
awk -v a="$(hwm $mon)" -v b="$(hwm $min)" 'BEGIN { printf "peak rss monitor - minimal %+.1f MiB\n", (a-b)/1024 }'
awk -v a="$mpmax" -v b="$npmax" 'BEGIN { printf "peak pss monitor - minimal %+.1f MiB\n", (a-b)/1024 }'
