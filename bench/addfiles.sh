#!/usr/bin/env bash
# The main window while it adds a large folder (COUNT small tagged MP3 files in album
# folders of twenty): the event loop's longest pause while the rows stream in (target:
# none over 100 ms), the total time against reading the same files with
# `zelvic info --json` in one process, a cancel in the middle, and sorting the full
# list (target: under 200 ms).
#
#   bench/addfiles.sh [COUNT]      (default 10000; RUNS=N pairs for the comparison, default 5)
#
# Needs hyperfine and the Qt development files; builds a release tree in build-bench-gui/.
set -euo pipefail
count=${1:-10000}
runs=${RUNS:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench-gui
files=$build/small-files-$count

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVIC_GUI=ON \
    -DZELVIC_TESTS=OFF -DZELVIC_BENCH=ON >/dev/null
cmake --build "$build" --target zelvic bench_add_files zelvic_data >/dev/null
[ -d "$files" ] || /usr/bin/python3 "$root/bench/make_files.py" "$files" "$count" small

work=$(mktemp -d "${TMPDIR:-/tmp}/zelvic-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config DBUS_SESSION_BUS_ADDRESS= XDG_RUNTIME_DIR=$work \
    QT_QPA_PLATFORM=offscreen
# The file names go to zelvic info through xargs, all in one process: one command line
# of 10,000 names is longer than hyperfine takes as one argument.
find "$files" -name '*.mp3' -print0 | sort -z >"$work/files"
[ "$(wc -c <"$work/files")" -lt 1900000 ] || { echo "too many names for one process" >&2; exit 1; }

echo "== The main window adding $count files"
"$build/bin/bench_add_files" "$files"

echo "== Adding in the window (start, add, end) vs zelvic info --json over the same files"
python3 "$root/bench/compare.py" "$runs" window info -- \
    "$build/bin/bench_add_files" --add-only "$files" -- \
    sh -c 'exec xargs -0 -s 1950000 "$0" info --json <"$1"' "$build/bin/zelvic" "$work/files"
