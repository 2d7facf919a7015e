"""Writes COUNT Musepack and COUNT WavPack files with rich APEv2 tags for the APEv2
benchmark: make_apev2_files.py DIR COUNT (into DIR/mpc and DIR/wv)."""
import os
import shutil
import subprocess
import sys

from mutagen.apev2 import APEv2, APEValue, BINARY

out, count = sys.argv[1], int(sys.argv[2])
wav = os.path.join(out, "src.wav")
os.makedirs(out, exist_ok=True)
subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                "sine=frequency=440:duration=10", "-ac", "2", wav], check=True)
sources = {"mpc": os.path.join(out, "src.mpc"), "wv": os.path.join(out, "src.wv")}
subprocess.run(["mpcenc", "--silent", "--overwrite", wav, sources["mpc"]], check=True)
subprocess.run(["wavpack", "-q", "-y", wav, "-o", sources["wv"]], check=True)
os.remove(wav)


def picture(seed, size):
    return b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" + bytes((seed + i * 7) % 256 for i in range(size))


front, back = picture(1, 30000), picture(2, 6000)
for kind, source in sources.items():
    folder = os.path.join(out, kind)
    os.makedirs(folder, exist_ok=True)
    for i in range(count):
        path = os.path.join(folder, "%05d.%s" % (i, kind))
        shutil.copyfile(source, path)
        t = APEv2()
        t["Title"] = "Title number %d \u00e9" % i
        t["Artist"] = ["Artist %d" % (i % 50), "Guest"]
        t["Album"] = "Album %d" % (i % 200)
        t["Album Artist"] = "Band"
        t["Composer"] = "Composer %d" % (i % 30)
        t["Genre"] = "Rock"
        t["Track"] = "%d/20" % (i % 20 + 1)
        t["Disc"] = "1/1"
        t["Year"] = "2004-07-15"
        t["Comment"] = "Comment %d" % i
        t["Lyrics"] = "La la la\r\nline %d\r\n" % i * 5
        t["Musicbrainz_Albumid"] = "album-%d" % i
        t["Musicbrainz_Trackid"] = "recording-%d" % i
        t["REPLAYGAIN_TRACK_GAIN"] = "-6.1 dB"
        t["REPLAYGAIN_TRACK_PEAK"] = "0.98"
        t["Q9_Rating"] = "Default=204"
        t["Cover Art (Front)"] = APEValue(b"front.jpg\x00" + front, BINARY)
        t["Cover Art (Back)"] = APEValue(b"back.jpg\x00" + back, BINARY)
        t.save(path)
for source in sources.values():
    os.remove(source)
