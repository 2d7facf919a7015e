#!/bin/sh
# Generates the benchmark files (once) and compares our M4A reading with
# TagLib's in one run: bench/run_m4a.sh [COUNT]. Prints the time ratio.
set -eu
count=${1:-2000}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
files="$build/m4a-files-$count"

# Configured every time: bench/convert.sh may have made the tree without the benchmarks.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVIC_GUI=OFF \
    -DZELVIC_TESTS=OFF -DZELVIC_BENCH=ON >/dev/null
cmake --build "$build" --target m4a_bench
[ -d "$files" ] || /usr/bin/python3 "$root/bench/make_m4a_files.py" "$files" "$count"
"$build/bin/m4a_bench" --files "$files" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_out="$build/m4a.json" \
    --benchmark_out_format=json
/usr/bin/python3 - "$build/m4a.json" <<'PY'
import json, sys
runs = {b["run_name"]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
ours, peer = runs["BM_Zelvic"], runs["BM_TagLib"]
print("median per pass: ours %.1f ms, TagLib %.1f ms, ratio %.2f" % (ours, peer, ours / peer))
PY
