#!/bin/sh
# Runs every fuzz target on its seeds for a while (CI: 60 s each, two at a
# time). Fails when a target finds a crash, a leak or a timeout; the input is
# kept in fuzz/artifacts/.
#   fuzz/ci.sh [SECONDS]
set -eu
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
artifacts="$root/fuzz/artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DZELVIC_GUI=OFF -DZELVIC_TESTS=OFF -DZELVIC_FUZZ=ON >/dev/null
fi
targets=
for src in "$root"/fuzz/*Fuzz.cpp; do
    targets="$targets fuzz_$(basename "$src" .cpp)"
done
# shellcheck disable=SC2086
cmake --build "$build" --target $targets
mkdir -p "$artifacts"

# The longest input each target is given: its format's headers and a picture fit,
# whatever the longest seed is.
max_len() {
    case $1 in
    ID3v1TagFuzz) echo 1024 ;;
    ColumnLayoutFuzz) echo 4096 ;;
    Lyrics3v2TagFuzz | SettingsFileFuzz) echo 16384 ;;
    *) echo 65536 ;;
    esac
}

run() {
    name=$1
    corpus="$work/corpus-$name"
    mkdir -p "$corpus"
    seeds="$root/fuzz/make_seeds_$name.py"
    [ -f "$seeds" ] && /usr/bin/python3 "$seeds" "$corpus"
    if "$build/bin/fuzz_$name" "$corpus" -max_total_time="$seconds" -rss_limit_mb=2048 \
        -max_len="$(max_len "$name")" -timeout=10 -artifact_prefix="$artifacts/$name-" -print_final_stats=1 \
        >"$work/$name.log" 2>&1; then
        echo "fuzz_$name: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$') runs, clean"
    else
        echo "fuzz_$name: FAILED" >&2
        tail -n 40 "$work/$name.log" >&2
        return 1
    fi
}

status=0
set --
for src in "$root"/fuzz/*Fuzz.cpp; do
    set -- "$@" "$(basename "$src" .cpp)"
done
while [ $# -gt 0 ]; do
    run "$1" & first=$!
    second=
    if [ $# -gt 1 ]; then run "$2" & second=$!; fi
    wait "$first" || status=1
    [ -z "$second" ] || wait "$second" || status=1
    shift; [ $# -gt 0 ] && shift
done
exit $status
