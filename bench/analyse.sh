#!/usr/bin/env bash
# zelvic analyse against its peers in the same run, on one-hour MP3 files made by
# lame (a 128 kbit/s CBR file of about 58 MB and a VBR file), cache warm:
#  - against mp3val checking the same file (throughput target >= 1.5 x mp3val's);
#  - against `cat FILE > /dev/null` (throughput target >= 0.6 x cat's).
# Throughput ratio = the peer's time / zelvic's time.
# Then 200 short files of mixed kinds in one call (30 s each: CBR, VBR, mono,
# MPEG-2, MPEG-2.5, CRC-protected, free format, ID3v2-tagged, Layer II CBR and
# VBR; 20 copies of each) against mp3val on the same list (target: time ratio
# zelvic / mp3val <= 0.7).
#
#   bench/analyse.sh          (RUNS=N for more runs, default 20)
#
# Needs hyperfine, lame, twolame, ffmpeg and mp3val.
set -euo pipefail
runs=${RUNS:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
files=$build/analyse-files

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVIC_GUI=OFF \
    -DZELVIC_TESTS=OFF >/dev/null
cmake --build "$build" --target zelvic >/dev/null

# One hour of a tone with a little noise: lame's VBR mode varies its rates on it.
mkdir -p "$files"
make_mp3() {
    local out=$1
    shift
    [ -f "$out" ] && return
    ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=3600" \
        -f lavfi -i "anoisesrc=duration=3600:color=pink:amplitude=0.05" \
        -filter_complex "amix=inputs=2,aformat=channel_layouts=stereo" -f wav - |
        lame --quiet "$@" - "$out.part"
    mv "$out.part" "$out"
}
make_mp3 "$files/cbr.mp3" -b 128
make_mp3 "$files/vbr.mp3" -V 2

work=$(mktemp -d "${TMPDIR:-/tmp}/zelvic-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config DBUS_SESSION_BUS_ADDRESS= XDG_RUNTIME_DIR=
zelvic=$build/bin/zelvic

# The short files: one kind each, copied under 20 names.
short=$files/short
if [ ! -f "$short/done" ]; then
    rm -rf "$short"
    mkdir -p "$short"
    ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=30" \
        -f lavfi -i "anoisesrc=duration=30:color=pink:amplitude=0.1" \
        -filter_complex "amix=inputs=2,aformat=channel_layouts=stereo" -ar 44100 "$short/w.wav"
    w=$short/w.wav
    lame --quiet -b 128 "$w" "$short/cbr.mp3"
    lame --quiet -V 2 "$w" "$short/vbr.mp3"
    lame --quiet -m m -b 64 "$w" "$short/mono.mp3"
    lame --quiet --resample 22.05 -b 64 "$w" "$short/mpeg2.mp3"
    lame --quiet --resample 8 -b 16 "$w" "$short/mpeg25.mp3"
    lame --quiet -p -b 160 "$w" "$short/crc.mp3"
    lame --quiet --freeformat -b 400 "$w" "$short/free.mp3"
    lame --quiet -b 128 --ta Artist --tt Title --add-id3v2 "$w" "$short/id3.mp3"
    twolame --quiet -b 192 "$w" "$short/layer2.mp2"
    twolame --quiet -v "$w" "$short/layer2vbr.mp2"
    rm "$w"
    for k in "$short"/*.mp[23]; do
        for i in $(seq 1 20); do cp "$k" "$short/$i-$(basename "$k")"; done
        rm "$k"
    done
    touch "$short/done"
fi
mapfile -t batch < <(find "$short" -name '*.mp[23]' | sort)

for f in cbr vbr; do
    file=$files/$f.mp3
    size=$(stat -L -c %s "$file")
    echo "== $f.mp3 ($((size / 1000000)) MB): $("$zelvic" analyse "$file" | sed 's/^.*: //')"
    cat "$file" >/dev/null
    echo "-- zelvic analyse vs mp3val (throughput target >= 1.5: ratio <= 0.667)"
    python3 "$root/bench/compare.py" "$runs" zelvic mp3val -- "$zelvic" analyse "$file" -- \
        mp3val "$file"
    echo "-- zelvic analyse vs cat (throughput target >= 0.6: ratio <= 1.667)"
    python3 "$root/bench/compare.py" "$runs" zelvic cat -- "$zelvic" analyse "$file" -- \
        cat "$file"
done

echo "== ${#batch[@]} short files of mixed kinds in one call"
cat "${batch[@]}" >/dev/null
echo "-- zelvic analyse vs mp3val (target: ratio <= 0.7)"
python3 "$root/bench/compare.py" "$runs" zelvic mp3val -- "$zelvic" analyse "${batch[@]}" -- \
    mp3val "${batch[@]}"
