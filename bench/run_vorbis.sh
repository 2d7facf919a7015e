#!/bin/sh
# Generates the benchmark files (once) and compares our reading of FLAC and Ogg
# Vorbis files with TagLib's in one run: bench/run_vorbis.sh [COUNT]. Prints the
# time ratio for each format.
set -eu
count=${1:-2000}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
files="$build/vorbis-files-$count"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVIC_GUI=OFF \
    -DZELVIC_TESTS=OFF -DZELVIC_BENCH=ON >/dev/null
cmake --build "$build" --target vorbis_bench
[ -d "$files" ] || /usr/bin/python3 "$root/bench/make_vorbis_files.py" "$files" "$count"
# Repetitions of both sides interleaved, so that a machine whose load drifts
# treats both alike.
"$build/bin/vorbis_bench" --files "$files" --benchmark_repetitions=9 \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_out="$build/vorbis.json" --benchmark_out_format=json
/usr/bin/python3 - "$build/vorbis.json" <<'PY'
import json, sys
medians = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("aggregate_name") == "median"]
real = {b["run_name"]: b["real_time"] for b in medians}
cpu = {b["run_name"]: b["cpu_time"] for b in medians}
for kind in ("FLAC", "Ogg"):
    ours, peer = "BM_Zelvic_" + kind, "BM_TagLib_" + kind
    print("%-4s median per pass: ours %.1f ms, TagLib %.1f ms, ratio %.2f (CPU time: %.1f ms, %.1f ms, %.2f)"
          % (kind, real[ours], real[peer], real[ours] / real[peer], cpu[ours], cpu[peer], cpu[ours] / cpu[peer]))
PY
