"""Seeds of fuzz_M4AFileFuzz: make_seeds_M4AFileFuzz.py OUTDIR
Short AAC files made by FFmpeg (movie first and last, two tracks, fragmented) and by
our AAC tool when it is built, tagged by mutagen; one with a 64-bit chunk offset table."""
import os
import subprocess
import sys
import tempfile

from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
tmp = tempfile.mkdtemp()
sine = ["-f", "lavfi", "-i", "sine=duration=0.2"]


def ffmpeg(name, args):
    path = os.path.join(tmp, name)
    subprocess.run(["ffmpeg", "-v", "error", "-y"] + args + [path], check=True)
    return path


files = [
    ffmpeg("first.m4a", sine + ["-c:a", "aac", "-movflags", "+faststart"]),
    ffmpeg("last.m4a", sine + ["-c:a", "aac"]),
    ffmpeg("two.m4a", sine + ["-f", "lavfi", "-i", "sine=f=880:duration=0.3", "-map", "0",
                              "-map", "1", "-c:a", "aac", "-movflags", "+faststart"]),
    ffmpeg("frag.m4a", sine + ["-c:a", "aac", "-movflags", "frag_keyframe+empty_moov"]),
]
faac = os.path.join(root, "build", "bin", "Encoders", "faac")
if os.access(faac, os.X_OK):
    wav = ffmpeg("src.wav", sine)
    subprocess.run([faac, "-w", "-o", os.path.join(tmp, "faac.m4a"), wav], check=True)
    files.append(os.path.join(tmp, "faac.m4a"))

for path in list(files[:3]):
    tagged = path.replace(".m4a", "-tagged.m4a")
    open(tagged, "wb").write(open(path, "rb").read())
    m = MP4(tagged)
    if m.tags is None:
        m.add_tags()
    m.tags["\xa9nam"] = ["Title"]
    m.tags["\xa9ART"] = ["One", "Two"]
    m.tags["trkn"] = [(3, 12)]
    m.tags["disk"] = [(1, 2)]
    m.tags["tmpo"] = [120]
    m.tags["cpil"] = True
    m.tags["q9ra"] = ["Default=204;x@y=51"]
    m.tags["covr"] = [MP4Cover(b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" + bytes(200))]
    m.tags["----:com.apple.iTunes:MusicBrainz Album Id"] = [MP4FreeForm(b"id")]
    m.save()
    files.append(tagged)

co64 = os.path.join(tmp, "co64.m4a")
subprocess.run(["/usr/bin/python3", os.path.join(root, "tests", "tags", "mutagen_mp4.py"), "co64",
                files[-1], co64], check=True)
files.append(co64)

for i, path in enumerate(files):
    with open(path, "rb") as f, open(os.path.join(out, "seed-%d" % i), "wb") as o:
        o.write(f.read())
