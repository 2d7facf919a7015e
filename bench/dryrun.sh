#!/usr/bin/env bash
# Building a job grows linearly: `zelvic convert --dry-run` of a folder of 40,000
# files against the same of 4,000 files, in the same run (target <= 12).
# The dry run never reads the files, so one-byte files with .mp3 names do.
#
#   bench/dryrun.sh          (RUNS=N for more runs, default 5)
set -euo pipefail
runs=${RUNS:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVIC_GUI=OFF \
    -DZELVIC_TESTS=OFF >/dev/null
cmake --build "$build" --target zelvic >/dev/null
for n in 4000 40000; do
    dir=$build/dryrun-files-$n
    [ -d "$dir" ] || /usr/bin/python3 - "$dir" "$n" <<'PY'
import os, sys
os.makedirs(sys.argv[1])
for i in range(int(sys.argv[2])):
    with open(os.path.join(sys.argv[1], "track %05d.mp3" % i), "w") as f:
        f.write("x")
PY
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zelvic-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config DBUS_SESSION_BUS_ADDRESS= XDG_RUNTIME_DIR=
dry=("$build/bin/zelvic" convert --to mp3 --dry-run --out "$work/out")

echo "== zelvic convert --dry-run: 40,000 files vs 4,000 files (target <= 12)"
python3 "$root/bench/compare.py" "$runs" "40,000 files" "4,000 files" -- \
    "${dry[@]}" "$build/dryrun-files-40000" -- "${dry[@]}" "$build/dryrun-files-4000"
