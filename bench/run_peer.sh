#!/bin/sh
# Generates a benchmark's files (once) and runs it against its peer in one run:
#   bench/run_peer.sh TARGET GENERATOR NAME COUNT
# e.g. bench/run_peer.sh m4a_bench make_m4a_files.py m4a 2000. Prints the time ratio
# of each format the benchmark measures.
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
# Repetitions of both sides interleaved, so that a machine whose load drifts
# treats both alike.
"$build/bin/$target" --files "$files" --benchmark_repetitions=9 \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_out="$build/$name.json" --benchmark_out_format=json
/usr/bin/python3 - "$build/$name.json" <<'PY'
import json, sys
medians = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("aggregate_name") == "median"]
real = {b["run_name"]: b["real_time"] for b in medians}
cpu = {b["run_name"]: b["cpu_time"] for b in medians}
for run in real:
    if not run.startswith("BM_Zelvic/"):
        continue
    kind = run.split("/", 1)[1]
    ours, peer = run, "BM_TagLib/" + kind
    print("%-5s median per pass: ours %.1f ms, TagLib %.1f ms, ratio %.2f (CPU time: %.1f ms, %.1f ms, %.2f)"
          % (kind, real[ours], real[peer], real[ours] / real[peer], cpu[ours], cpu[peer], cpu[ours] / cpu[peer]))
PY
