#!/usr/bin/env bash
# zelvic info against its peers in the same run:
#  - start-up: `zelvic info FILE` on one MP3 against `ffprobe FILE` (target <= 0.3);
#  - `zelvic info --json` over COUNT tagged MP3 files against TagLib reading and
#    printing the same files (bench/TagLibInfo.cpp; target <= 1.0);
#  - the peak memory of `zelvic info --json` over a tenth of the files and over all
#    of them: writing file by file, it must not grow with the number of files.
#
#   bench/info.sh [COUNT]          (default 2000; RUNS=N for more runs, default 20)
#
# Needs hyperfine, ffprobe, /usr/bin/time, TagLib (libtag1-dev) and Google Benchmark.
set -euo pipefail
count=${1:-2000}
runs=${RUNS:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
files=$build/id3v2-files-$count

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVIC_GUI=OFF \
    -DZELVIC_TESTS=OFF -DZELVIC_BENCH=ON >/dev/null
cmake --build "$build" --target zelvic taglib_info >/dev/null
[ -d "$files" ] || /usr/bin/python3 "$root/bench/make_files.py" "$files" "$count"

work=$(mktemp -d "${TMPDIR:-/tmp}/zelvic-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Settings and logs of these runs stay here.
export XDG_CONFIG_HOME=$work/config DBUS_SESSION_BUS_ADDRESS= XDG_RUNTIME_DIR=
zelvic=$build/bin/zelvic
one=$files/00000.mp3
all=("$files"/*.mp3)
tenth=("${all[@]:0:$((count / 10))}")

echo "== Start-up: zelvic info FILE vs ffprobe FILE (target <= 0.3)"
python3 "$root/bench/compare.py" "$runs" zelvic ffprobe -- "$zelvic" info "$one" -- \
    ffprobe -v quiet "$one"

echo "== zelvic info --json over $count files vs TagLib (target <= 1.0)"
python3 "$root/bench/compare.py" "$((runs / 2 > 3 ? runs / 2 : 3))" zelvic TagLib -- \
    "$zelvic" info --json "${all[@]}" -- "$build/bin/taglib_info" "${all[@]}"

peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
echo "== Peak memory of zelvic info --json"
echo "  ${#tenth[@]} files: $(peak "$zelvic" info --json "${tenth[@]}") KB;" \
    "$count files: $(peak "$zelvic" info --json "${all[@]}") KB"
