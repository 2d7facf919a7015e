#!/bin/sh
# Generates the benchmark files (once) and compares our ID3v2 reading with
# TagLib's in one run: bench/run_id3v2.sh [COUNT]. Prints the time ratio.
set -eu
count=${1:-2000}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
files="$build/id3v2-files-$count"

# Configured every time: bench/convert.sh may have made the tree without the benchmarks.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVIC_GUI=OFF \
    -DZELVIC_TESTS=OFF -DZELVIC_BENCH=ON >/dev/null
cmake --build "$build" --target id3v2_bench
[ -d "$files" ] || /usr/bin/python3 "$root/bench/make_files.py" "$files" "$count"
"$build/bin/id3v2_bench" --files "$files" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_out="$build/id3v2.json" \
    --benchmark_out_format=json
/usr/bin/python3 - "$build/id3v2.json" <<'PY'
import json, sys
runs = {b["run_name"]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
ours, peer = runs["BM_Zelvic"], runs["BM_TagLib"]
print("median per pass: ours %.1f ms, TagLib %.1f ms, ratio %.2f" % (ours, peer, ours / peer))
PY
