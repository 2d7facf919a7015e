"""Writes COUNT richly tagged MPEG files for the ID3v2 benchmark, or with "small" COUNT
files of one second with the four tags a file list shows.

  make_files.py DIR COUNT [small]"""
import os
import subprocess
import sys

from mutagen.id3 import (APIC, COMM, ID3, POPM, TALB, TBPM, TCOM, TCON, TDRC, TIT2, TIT3, TPE1,
                         TPE2, TPOS, TRCK, TXXX, UFID, USLT, WOAR, Encoding)

out, count = sys.argv[1], int(sys.argv[2])
small = len(sys.argv) > 3 and sys.argv[3] == "small"
os.makedirs(out, exist_ok=True)
audio_path = os.path.join(out, "audio.raw")
subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                "sine=frequency=440:duration=%d" % (1 if small else 2), "-id3v2_version", "0", "-write_xing", "0",
                "-f", "mp3", audio_path], check=True)
audio = open(audio_path, "rb").read()
os.remove(audio_path)


def picture(seed, size):
    return b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" + bytes((seed + i * 7) % 256 for i in range(size))


front, back = picture(1, 30000), picture(2, 6000)
for i in range(count):
    path = os.path.join(out, "%05d.mp3" % i)
    if small:
        # In folders of twenty, as albums are.
        path = os.path.join(out, "album %03d" % (i // 20), "%02d title %d.mp3" % (i % 20 + 1, i))
        os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(audio)
    if small:
        t = ID3()
        t.add(TIT2(encoding=Encoding.UTF8, text="Title number %d" % i))
        t.add(TPE1(encoding=Encoding.UTF8, text="Artist %d" % (i % 50)))
        t.add(TALB(encoding=Encoding.UTF8, text="Album %d" % (i // 20)))
        t.add(TRCK(encoding=Encoding.UTF8, text="%d/20" % (i % 20 + 1)))
        t.save(path, v2_version=4)
        continue
    e = Encoding.UTF16 if i % 2 else Encoding.LATIN1
    t = ID3()
    t.add(TIT2(encoding=e, text="Title number %d" % i))
    t.add(TPE1(encoding=e, text="Artist %d" % (i % 50)))
    t.add(TALB(encoding=e, text="Album %d" % (i % 200)))
    t.add(TIT3(encoding=e, text="Subtitle"))
    t.add(TPE2(encoding=e, text="Band"))
    t.add(TCOM(encoding=e, text="Composer %d" % (i % 30)))
    t.add(TCON(encoding=e, text="(17)Rock"))
    t.add(TRCK(encoding=e, text="%d/20" % (i % 20 + 1)))
    t.add(TPOS(encoding=e, text="1/1"))
    t.add(TBPM(encoding=e, text="120"))
    t.add(TDRC(encoding=e, text="2004-07-15"))
    for d in ("", "Catalog Number", "Songs-DB_Custom1"):
        t.add(COMM(encoding=e, lang="eng", desc=d, text="Comment %s %d" % (d, i)))
    for d in ("AlbumArtist", "MusicBrainz Album Id", "MusicBrainz Artist Id", "Comment",
              "ReleaseType", "Acoustid Id"):
        t.add(TXXX(encoding=e, desc=d, text="%s value %d" % (d, i)))
    t.add(USLT(encoding=e, lang="eng", desc="", text="La la la\nline %d\n" % i * 5))
    t.add(APIC(encoding=e, mime="image/jpeg", type=3, desc="Front", data=front))
    t.add(APIC(encoding=e, mime="image/jpeg", type=4, desc="Back", data=back))
    t.add(POPM(email="Default", rating=204, count=i))
    t.add(POPM(email="other@example.com", rating=51, count=1))
    t.add(WOAR(url="http://artist.example.com/%d" % i))
    t.add(UFID(owner="http://musicbrainz.org", data=b"recording-%d" % i))
    t.update_to_v23()
    t.save(path, v2_version=3)
