#!/bin/sh
# Generates a benchmark's files (once) and runs it against its peer in one run:
#   bench/run_peer.sh TARGET GENERATOR NAME COUNT
# e.g. bench/run_peer.sh m4a_bench make_m4a_files.py m4a 2000. Prints the time ratio.
set -eu
target=$1 generator=$2 name=$3 count=$4
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
files="$build/$name-files-$count"

# Configured every time: bench/convert.sh may have made the tree without the benchmarks.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVIC_GUI=OFF \
    -DZELVIC_TESTS=OFF -DZELVIC_BENCH=ON >/dev/null
cmake --build "$build" --target "$target"
[ -d "$files" ] || /usr/bin/python3 "$root/bench/$generator" "$files" "$count"
"$build/bin/$target" --files "$files" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_out="$build/$name.json" \
    --benchmark_out_format=json
/usr/bin/python3 - "$build/$name.json" <<'PY'
import json, sys
runs = {b["run_name"]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
ours, peer = runs["BM_Zelvic"], runs["BM_TagLib"]
print("median per pass: ours %.1f ms, TagLib %.1f ms, ratio %.2f" % (ours, peer, ours / peer))
PY
