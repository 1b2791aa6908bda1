#!/usr/bin/env bash
# The history store's costs with a long history, measured side by side in one
# run and put as ratios:
# - the purge of 625 000 rows of 10 million (the file as it is today, with its
#   index) beside one DELETE of the same rows by SQLite itself, on a copy of
#   the same file and on the file as an earlier version left it (no index);
#   and the first purge of such an earlier file, which builds the index first;
# - a week read for the saved-data view from 10 million rows beside the same
#   week from 1.38 million, and beside a bare SELECT of the same rows served
#   by the same index;
# - with a desktop (DISPLAY), the time to the main window mapped with each of
#   those histories beside an empty one (bench_startup).
# The histories are made once by SQLite in bulk and kept under the system's
# temporary folder (about a minute the first time; see bench/support/HistoryFixture.h).
# Usage: bench/store/large_history.sh [RUNS] [BUILD_DIR]   (RUNS default 3)
set -euo pipefail
runs="${1:-3}"
build="${2:-build}"
cd "$(dirname "$0")/../.."
for b in bench/store/bench_store bench/savedperiod/bench_savedperiod; do
  [ -x "$build/$b" ] || { echo "build first: $build/$b" >&2; exit 2; }
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "start: $(uptime)"
"$build/bench/store/bench_store" --benchmark_filter='BM_PurgeHistory/large:1|BM_SqliteDelete/large:1' \
  --benchmark_repetitions="$runs" --benchmark_out="$out/store.json" --benchmark_out_format=json >/dev/null
"$build/bench/savedperiod/bench_savedperiod" --benchmark_filter='BM_Week(Period|PlainIndexed)/large:./earlier:0' \
  --benchmark_repetitions="$runs" --benchmark_out="$out/read.json" --benchmark_out_format=json >/dev/null
echo "after the purges and reads: $(uptime)"
python3 - "$out/store.json" "$out/read.json" <<'PY'
import json, statistics, sys
runs = {}
for path in sys.argv[1:]:
    for b in json.load(open(path))["benchmarks"]:
        if b.get("run_type") == "iteration":
            runs.setdefault(b["run_name"], []).append(b["real_time"])
def med(name):
    for key, values in runs.items():
        if key.startswith(name):
            return statistics.median(values), values
    raise SystemExit("no runs of " + name)
def line(label, name):
    m, v = med(name)
    print(f"  {label:58s} median {m:9.1f} ms   runs: {' '.join(f'{x:.1f}' for x in v)}")
    return m
print("purge of 625 000 rows of 10 million:")
purge = line("purge (file with its index)", "BM_PurgeHistory/large:1/earlier:0")
first = line("first purge of an earlier version's file (builds the index)", "BM_PurgeHistory/large:1/earlier:1")
same = line("sqlite3 DELETE, same file", "BM_SqliteDelete/large:1/earlier:0")
plain = line("sqlite3 DELETE, earlier version's file (no index)", "BM_SqliteDelete/large:1/earlier:1")
print(f"  ratio purge / DELETE on the same file          {purge / same:5.2f}")
print(f"  ratio purge / DELETE on the file without index {purge / plain:5.2f}")
print(f"  ratio first purge / DELETE without index       {first / plain:5.2f}  (once, after the window is up)")
print("a week read for the saved-data view (33 268 rows, the page limit):")
large = line("from 10 million rows", "BM_WeekPeriod/large:1/earlier:0")
month = line("from 1.38 million rows", "BM_WeekPeriod/large:0/earlier:0")
bare = line("bare SELECT of the same rows, 10 million, same index", "BM_WeekPlainIndexed/large:1/earlier:0")
print(f"  ratio 10 M / 1.38 M     {large / month:5.2f}")
print(f"  ratio read / bare SELECT {large / bare:5.2f}")
PY
if [ -n "${DISPLAY:-}" ] && [ -x "$build/bench/startup/bench_startup" ]; then
  "$build/bench/startup/bench_startup" "$runs"
else
  echo "start-up: skipped (no DISPLAY or no bench_startup)"
fi
echo "end: $(uptime)"
