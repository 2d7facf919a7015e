#!/bin/sh
# Generates the benchmark files (once) and compares loading Musepack and WavPack
# files with APEv2 tags against TagLib in one run: bench/run_apev2.sh [COUNT].
# Prints the time ratio per format.
set -eu
count=${1:-2000}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
files="$build/apev2-files-$count"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVIC_GUI=OFF \
    -DZELVIC_TESTS=OFF -DZELVIC_BENCH=ON >/dev/null
cmake --build "$build" --target bench_load_apev2
[ -d "$files" ] || /usr/bin/python3 "$root/bench/make_apev2_files.py" "$files" "$count"
"$build/bin/bench_load_apev2" --files "$files" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_out="$build/apev2.json" \
    --benchmark_out_format=json
/usr/bin/python3 - "$build/apev2.json" <<'PY'
import json, sys
runs = {b["run_name"]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
for kind in ("mpc", "wv"):
    ours, peer = runs["BM_Zelvic/" + kind], runs["BM_TagLib/" + kind]
    print("%s: median per pass: ours %.1f ms, TagLib %.1f ms, ratio %.2f" % (kind, ours, peer, ours / peer))
PY
