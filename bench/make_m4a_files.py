"""Writes COUNT richly tagged M4A files for the MP4 benchmark, half with the movie
before the media data and half after it.  make_m4a_files.py DIR COUNT"""
import os
import subprocess
import sys

from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm

out, count = sys.argv[1], int(sys.argv[2])
os.makedirs(out, exist_ok=True)
bases = []
for name, flags in (("first", ["-movflags", "+faststart"]), ("last", [])):
    path = os.path.join(out, "base-%s.mp4" % name)
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=440:duration=2", "-ac", "2", "-c:a", "aac", "-b:a", "128k"]
                   + flags + [path], check=True)
    bases.append(open(path, "rb").read())
    os.remove(path)


def picture(seed, size, fmt):
    head = b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" if fmt == MP4Cover.FORMAT_JPEG else b"\x89PNG\r\n\x1a\n"
    return MP4Cover(head + bytes((seed + i * 7) % 256 for i in range(size)), fmt)


front = picture(1, 30000, MP4Cover.FORMAT_JPEG)
back = picture(2, 6000, MP4Cover.FORMAT_PNG)
for i in range(count):
    path = os.path.join(out, "%05d.m4a" % i)
    with open(path, "wb") as f:
        f.write(bases[i % 2])
    m = MP4(path)
    if m.tags is None:
        m.add_tags()
    t = m.tags
    t["\xa9nam"] = ["Title number %d" % i]
    t["\xa9ART"] = ["Artist %d" % (i % 50), "Guest"]
    t["\xa9alb"] = ["Album %d" % (i % 200)]
    t["aART"] = ["Band"]
    t["\xa9wrt"] = ["Composer %d" % (i % 30)]
    t["\xa9gen"] = ["Rock"]
    t["\xa9day"] = ["2004-07-15"]
    t["\xa9cmt"] = ["Comment %d" % i]
    t["\xa9lyr"] = ["La la la\nline %d\n" % i * 5]
    t["\xa9too"] = ["Encoder"]
    t["\xa9grp"] = ["Group"]
    t["trkn"] = [(i % 20 + 1, 20)]
    t["disk"] = [(1, 1)]
    t["tmpo"] = [120]
    t["cpil"] = False
    t["soal"] = ["Album sort"]
    t["soar"] = ["Artist sort"]
    t["covr"] = [front, back]
    for d in ("MusicBrainz Album Id", "MusicBrainz Artist Id", "MusicBrainz Track Id",
              "Acoustid Id", "REPLAYGAIN_TRACK_GAIN"):
        t["----:com.apple.iTunes:" + d] = [MP4FreeForm(("%s value %d" % (d, i)).encode())]
    m.save()
