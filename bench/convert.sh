#!/usr/bin/env bash
# Wall time of `zelvic convert` against the same encoder fed by FFmpeg through a pipe,
# in the same run, and the peak memory of zelvic converting a 60-minute WAV.
#
#   bench/convert.sh            builds build-bench/ (no GUI, no tests) when needed
#   ZELVIC_BUILD=build bench/convert.sh     uses an existing build tree
#   RUNS=10 MINUTES=5 bench/convert.sh      more runs, longer sources (default 5 and 3)
#   ONLY=transfer bench/convert.sh          only the cost of the tag transfer
#   ONLY=verify bench/convert.sh            only the cost of verifying the outputs
#   ONLY=jobs bench/convert.sh              only several files at once (RUNS rounds, default 3)
#
# The tag transfer's cost: a 4-minute FLAC with a typical tag set and a 150 KB cover,
# converted as it is and as a copy without any tag, in interleaved pairs; the median
# of the pair ratios is what the transfer adds (target <= 1.05).
#
# The cost of verification: a 4-minute FLAC converted with the check and with
# --no-verify, in interleaved pairs, to MP3 and to each lossless format (target for
# every format <= 1.10).
#
# Several files at once: 8 sources of 60 s FLAC to MP3 at 320 kbit/s, the serial loop
# `ffmpeg -i f.flac -f wav - | lame -h -b 320 - out.mp3` over the 8 files (lame with
# the arguments zelvic gives it) against `zelvic convert --jobs N` for 1, 2 and 4, in
# rounds that take turns; the median of each round's ratio to the loop is the figure
# (target with 2 or more jobs on 2 cores: <= 0.55). zelvic verifies its outputs, as it
# does by default; a run of 2 jobs with --no-verify shows what that costs.
#
# Besides hyperfine's runs (all of one command, then all of the other) each case is
# timed in RUNS interleaved pairs, so that a machine whose load drifts treats both
# sides alike; the median of the pair ratios is the figure to compare with the target.
#
# Needs ffmpeg, hyperfine, /usr/bin/time, python3 and the encoders (lame, oggenc, flac).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELVIC_BUILD:-$root/build-bench}
runs=${RUNS:-5}
minutes=${MINUTES:-3}

if [ ! -x "$build/bin/zelvic" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVIC_GUI=OFF \
        -DZELVIC_TESTS=OFF >/dev/null
    cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target zelvic faac >/dev/null
fi
zelvic=$(cd "$build/bin" && pwd)/zelvic

work=$(mktemp -d "${TMPDIR:-/tmp}/zelvic-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The program keeps its settings and logs here, not in the user's folders.
export XDG_CONFIG_HOME=$work/config TMPDIR=$work/tmp
mkdir -p "$XDG_CONFIG_HOME" "$TMPDIR" "$work/out" "$work/ref"

transfer_figures() {
    echo
    echo "Making a tagged 4-minute FLAC with a 150 KB cover ..."
    ffmpeg -v error -f lavfi -i "aevalsrc=0.3*sin(2*PI*440*t)+0.1*random(0)|0.3*sin(2*PI*330*t):s=44100:d=240" \
        -c:a pcm_s16le "$work/four.wav"
    flac -s -5 -o "$work/plain.flac" "$work/four.wav"
    cp "$work/plain.flac" "$work/tagged.flac"
    head -c 150000 /dev/urandom > "$work/cover.bin"
    /usr/bin/python3 - "$work/tagged.flac" "$work/cover.bin" <<'PY'
import sys
from mutagen.flac import FLAC, Picture
f = FLAC(sys.argv[1])
for k, v in {"TITLE": "Title", "ARTIST": "Artist", "ALBUM": "Album", "ALBUMARTIST": "Album Artist",
             "TRACKNUMBER": "3", "TRACKTOTAL": "12", "DISCNUMBER": "1", "DISCTOTAL": "2",
             "DATE": "2019", "GENRE": "Jazz", "COMPOSER": "Composer", "COMMENT": "A comment",
             "LYRICS": "Line one\nLine two", "REPLAYGAIN_TRACK_GAIN": "-6.50 dB",
             "REPLAYGAIN_TRACK_PEAK": "0.987654", "MUSICBRAINZ_TRACKID": "0f3c7a2e"}.items():
    f[k] = v
p = Picture()
p.type, p.mime, p.desc, p.data = 3, "image/jpeg", "Front", open(sys.argv[2], "rb").read()
f.add_picture(p)
f.save()
PY
    echo "== Tag transfer: tagged / untagged source, $runs interleaved pairs"
    printf '%-22s %8s %10s %10s\n' case paired "tagged s" "plain s"
    for to in mp3 ogg m4a flac; do
        /usr/bin/python3 - "$runs" "$zelvic" "$to" "$work" <<'PY'
import statistics, subprocess, sys, time
runs, zelvic, to, work = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
def wall(src):
    t = time.monotonic()
    subprocess.run([zelvic, "convert", "--to", to, "--on-conflict", "overwrite", "--out",
                    work + "/out", work + "/" + src], check=True, stdout=subprocess.DEVNULL)
    return time.monotonic() - t
wall("tagged.flac"); wall("plain.flac")
pairs, tagged, plain = [], [], []
for _ in range(runs):
    a, b = wall("tagged.flac"), wall("plain.flac")
    tagged.append(a); plain.append(b); pairs.append(a / b)
print("%-22s %8.3f %10.2f %10.2f" % ("FLAC to " + to, statistics.median(pairs),
      statistics.median(tagged), statistics.median(plain)))
PY
    done
}
verify_figures() {
    echo
    echo "Making a 4-minute FLAC ..."
    ffmpeg -v error -y -f lavfi -i "aevalsrc=0.3*sin(2*PI*440*t)+0.1*random(0)|0.3*sin(2*PI*330*t):s=44100:d=240" \
        -c:a pcm_s16le "$work/four.wav"
    flac -s -f -5 -o "$work/four.flac" "$work/four.wav"
    echo "== Verification: checked / unchecked, $runs interleaved pairs"
    printf '%-22s %8s %10s %10s\n' case paired "checked s" "plain s"
    for to in mp3 flac wv wav; do
        /usr/bin/python3 - "$runs" "$zelvic" "$to" "$work" <<'PY'
import statistics, subprocess, sys, time
runs, zelvic, to, work = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
def wall(*extra):
    t = time.monotonic()
    subprocess.run([zelvic, "convert", "--to", to, "--on-conflict", "overwrite", *extra, "--out",
                    work + "/out", work + "/four.flac"], check=True, stdout=subprocess.DEVNULL)
    return time.monotonic() - t
wall(); wall("--no-verify")
pairs, checked, plain = [], [], []
for _ in range(runs):
    a, b = wall(), wall("--no-verify")
    checked.append(a); plain.append(b); pairs.append(a / b)
print("%-22s %8.3f %10.2f %10.2f" % ("FLAC to " + to, statistics.median(pairs),
      statistics.median(checked), statistics.median(plain)))
PY
    done
}
jobs_figures() {
    local rounds=${RUNS:-3}
    echo
    echo "Making 8 sources of 60 s FLAC ..."
    mkdir -p "$work/jobs/src" "$work/jobs/ref" "$work/jobs/out"
    for i in 1 2 3 4 5 6 7 8; do
        ffmpeg -v error -y -f lavfi -i "aevalsrc=0.3*sin(2*PI*(200+40*$i)*t)+0.1*random(0)|0.3*sin(2*PI*(300+30*$i)*t)+0.1*random(1):s=44100:d=60" \
            -c:a flac -compression_level 5 "$work/jobs/src/0$i.flac"
    done
    echo "== 8 files at once or one after the other: $rounds rounds on $(nproc) cores"
    /usr/bin/python3 - "$rounds" "$zelvic" "$work/jobs" <<'PY'
import glob, os, statistics, subprocess, sys, time
rounds, zelvic, work = int(sys.argv[1]), sys.argv[2], sys.argv[3]
sources = sorted(glob.glob(work + "/src/*.flac"))
def serial(files=None):
    for f in sources if files is None else files:
        out = work + "/ref/" + os.path.basename(f)[:-5] + ".mp3"
        ffmpeg = subprocess.Popen(["ffmpeg", "-v", "error", "-i", f, "-f", "wav", "-"],
                                  stdout=subprocess.PIPE)
        subprocess.run(["lame", "--silent", "-h", "-b", "320", "-", out], stdin=ffmpeg.stdout,
                       check=True)
        ffmpeg.stdout.close()
        if ffmpeg.wait() != 0:
            raise SystemExit("ffmpeg failed on " + f)
def zelvic_jobs(n, *extra):
    return lambda: subprocess.run([zelvic, "convert", "--to", "mp3", "--bitrate", "320", "--jobs",
                                   str(n), *extra, "--on-conflict", "overwrite", "--out",
                                   work + "/out", work + "/src"], check=True,
                                  stdout=subprocess.DEVNULL)
cases = [("ffmpeg | lame, serial", serial)] + [("zelvic --jobs %d" % n, zelvic_jobs(n))
                                                 for n in (1, 2, 4)]
# What verifying the outputs costs here: the same run without it.
cases.append(("zelvic --jobs 2 --no-verify", zelvic_jobs(2, "--no-verify")))
# What this machine gives two of the peer's loops at once, each over half the files:
# the best a split into two can do here.
def two_loops():
    import threading
    halves = [threading.Thread(target=serial, args=(sources[k::2],)) for k in (0, 1)]
    for h in halves:
        h.start()
    for h in halves:
        h.join()
cases.append(("ffmpeg | lame, 2 loops at once", two_loops))
times = {name: [] for name, _ in cases}
for r in range(rounds):
    # Each round starts with another case, so that a drifting load treats all alike.
    order = cases[r % len(cases):] + cases[:r % len(cases)]
    for name, run in order:
        t = time.monotonic()
        run()
        times[name].append(time.monotonic() - t)
base = times[cases[0][0]]
print("%-32s %8s %10s" % ("case", "ratio", "median s"))
for name, _ in cases:
    ratio = statistics.median(t / b for t, b in zip(times[name], base))
    print("%-32s %8.3f %10.2f" % (name, ratio, statistics.median(times[name])))
PY
}
if [ "${ONLY:-}" = jobs ]; then
    jobs_figures
    exit 0
fi
if [ "${ONLY:-}" = transfer ]; then
    transfer_figures
    exit 0
fi
if [ "${ONLY:-}" = verify ]; then
    verify_figures
    exit 0
fi

seconds=$((minutes * 60))
echo "Making $minutes minutes of stereo audio ..."
ffmpeg -v error -f lavfi -i "aevalsrc=0.3*sin(2*PI*(220+110*sin(0.1*t))*t)+0.1*random(0)|0.3*sin(2*PI*330*t)+0.1*random(1):s=44100:d=$seconds" \
    -c:a pcm_s16le "$work/source.wav"
flac -s -5 -o "$work/source.flac" "$work/source.wav"

# name | zelvic arguments | source | encoder fed from the pipe
cases=(
    "FLAC to MP3 (lame CBR 320)|--to mp3 --bitrate 320|source.flac|lame -h -b 320 - $work/ref/out.mp3"
    "FLAC to Ogg Vorbis (q4)|--to ogg --quality 4|source.flac|oggenc -Q -q 4 -o $work/ref/out.ogg -"
    "WAV to FLAC (-8)|--to flac --compression 8|source.wav|flac -s -8 -f -o $work/ref/out.flac -"
)

results=()
for c in "${cases[@]}"; do
    IFS='|' read -r name zargs src encoder <<<"$c"
    echo
    echo "== $name"
    hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$work/h.json" \
        -n zelvic "$zelvic convert $zargs --on-conflict overwrite --out $work/out $work/$src" \
        -n "ffmpeg | encoder" "ffmpeg -v error -i $work/$src -f wav - | $encoder"
    ratio=$(python3 - "$work/h.json" "$runs" \
        "$zelvic convert $zargs --on-conflict overwrite --out $work/out $work/$src" \
        "ffmpeg -v error -i $work/$src -f wav - | $encoder" <<'PY'
import json, statistics, subprocess, sys, time
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
z, p = r["zelvic"], r["ffmpeg | encoder"]
cpu = lambda x: x["user"] + x["system"]
def wall(cmd):
    t = time.monotonic()
    subprocess.run(cmd, shell=True, check=True, stdout=subprocess.DEVNULL)
    return time.monotonic() - t
pairs = []
for _ in range(int(sys.argv[2])):
    pairs.append(wall(sys.argv[3]) / wall(sys.argv[4]))
print("%.3f %.3f %.3f %.3f %.3f %.2f %.2f" % (statistics.median(pairs), z["mean"] / p["mean"],
      statistics.median(z["times"]) / statistics.median(p["times"]), min(z["times"]) / min(p["times"]),
      cpu(z) / cpu(p), z["mean"], p["mean"]))
PY
)
    results+=("$name|$ratio")
done

echo
echo "Making a 60-minute WAV for the memory figure ..."
ffmpeg -v error -f lavfi -i "aevalsrc=0.3*sin(2*PI*440*t)+0.1*random(0)|0.3*sin(2*PI*330*t):s=44100:d=3600" \
    -c:a pcm_s16le "$work/hour.wav"
/usr/bin/time -v "$zelvic" convert --to flac --compression 5 --on-conflict overwrite --out "$work/out" \
    "$work/hour.wav" 2>"$work/time.txt"
peak_kb=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$work/time.txt")

echo
echo "Results: zelvic / (ffmpeg | encoder), target <= 1.05. paired = median of the"
echo "interleaved pairs; then hyperfine's wall times by mean, median and fastest run;"
echo "CPU = user + system time of all processes."
printf '%-30s %8s %8s %8s %8s %8s %10s %10s\n' case paired mean median fastest CPU "zelvic s" "pipe s"
for r in "${results[@]}"; do
    IFS='|' read -r name fig <<<"$r"
    read -r paired mean median min cpu zs ps <<<"$fig"
    printf '%-30s %8s %8s %8s %8s %8s %10s %10s\n' "$name" "$paired" "$mean" "$median" "$min" "$cpu" "$zs" "$ps"
done
# /usr/bin/time reports the largest resident set of zelvic and the encoder it waited for.
printf 'Peak memory converting a 60-minute WAV to FLAC: %d MB (target <= 64 MB)\n' $((peak_kb / 1024))
transfer_figures
verify_figures
jobs_figures
