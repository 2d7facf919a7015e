#!/bin/sh
# Builds and runs one fuzz target: fuzz/run.sh TARGET SECONDS [extra libFuzzer options]
# e.g. fuzz/run.sh fuzz_ID3v2TagFuzz 900. Crashes land in fuzz/artifacts/; an empty
# corpus is seeded by fuzz/make_seeds_<name>.py when there is one.
set -eu
target=${1:?usage: fuzz/run.sh TARGET SECONDS}
seconds=${2:?usage: fuzz/run.sh TARGET SECONDS}
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
corpus="$root/fuzz/corpus-$target"
artifacts="$root/fuzz/artifacts"

if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DZELVIC_GUI=OFF -DZELVIC_TESTS=OFF -DZELVIC_FUZZ=ON >/dev/null
fi
cmake --build "$build" --target "$target"
mkdir -p "$corpus" "$artifacts"
seeds="$root/fuzz/make_seeds_${target#fuzz_}.py"
if [ -z "$(ls -A "$corpus")" ] && [ -f "$seeds" ]; then
    /usr/bin/python3 "$seeds" "$corpus"
fi
exec "$build/bin/$target" "$corpus" -max_total_time="$seconds" -rss_limit_mb=2048 \
    -timeout=10 -artifact_prefix="$artifacts/" -print_final_stats=1 "$@"
