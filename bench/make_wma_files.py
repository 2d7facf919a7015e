"""Writes COUNT richly tagged WMA files for the WMA benchmark.  make_wma_files.py DIR COUNT

One tone encoded once by FFmpeg's wmav2, then each copy tagged by mutagen with its own values:
texts in Latin and other scripts, several values of a name, numbers of every type, a front and
a back picture and a user text."""
import os
import struct
import subprocess
import sys

from mutagen.asf import (ASF, ASFBoolAttribute, ASFByteArrayAttribute, ASFDWordAttribute,
                         ASFQWordAttribute, ASFUnicodeAttribute, ASFWordAttribute)

out, count = sys.argv[1], int(sys.argv[2])
os.makedirs(out, exist_ok=True)
audio_path = os.path.join(out, "audio.wma")
subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                "sine=frequency=440:duration=2", "-ac", "2", "-c:a", "wmav2", "-b:a", "128k",
                audio_path], check=True)
audio = open(audio_path, "rb").read()
os.remove(audio_path)


def picture(seed, size):
    return b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" + bytes((seed + i * 7) % 256 for i in range(size))


def wm_picture(kind, desc, data):
    return ASFByteArrayAttribute(struct.pack("<BI", kind, len(data)) +
                                 "image/jpeg\0".encode("utf-16-le") +
                                 (desc + "\0").encode("utf-16-le") + data)


front, back = picture(1, 30000), picture(2, 6000)
u = ASFUnicodeAttribute
for i in range(count):
    path = os.path.join(out, "%05d.wma" % i)
    with open(path, "wb") as f:
        f.write(audio)
    t = ASF(path)
    t["Title"] = [u("Title number %d \u6771\u4eac" % i)]
    t["Author"] = [u("Artist %d" % (i % 50)), u("Guest \u0411\u044c\u043e\u0440\u043a")]
    t["Description"] = [u("Comment %d" % i)]
    t["Copyright"] = [u("(c) 2024")]
    t["WM/AlbumTitle"] = [u("Album %d" % (i % 200))]
    t["WM/AlbumArtist"] = [u("Band")]
    t["WM/Genre"] = [u("Rock"), u("Pop")]
    t["WM/Composer"] = [u("Composer %d" % (i % 30))]
    t["WM/TrackNumber"] = [ASFDWordAttribute(i % 20 + 1)]
    t["WM/PartOfSet"] = [u("1/1")]
    t["WM/Year"] = [u("2004")]
    t["WM/SharedUserRating"] = [ASFDWordAttribute(75)]
    t["WM/BeatsPerMinute"] = [ASFDWordAttribute(120)]
    t["WM/Lyrics"] = [u("La la la\nline %d\n" % i * 5)]
    t["WM/ISRC"] = [u("USRC1760%04d" % i)]
    t["MusicBrainz/Album Id"] = [u("album-%d" % i)]
    t["MusicBrainz/Artist Id"] = [u("artist-%d" % i)]
    t["REPLAYGAIN_TRACK_GAIN"] = [u("-6.10 dB")]
    t["REPLAYGAIN_TRACK_PEAK"] = [u("0.988")]
    t["IsVBR"] = [ASFBoolAttribute(False)]
    t["WM/EncodingTime"] = [ASFQWordAttribute(132000000000000000 + i)]
    t["WM/Word"] = [ASFWordAttribute(i % 60000)]
    t["WM/Picture"] = [wm_picture(3, "Front", front), wm_picture(4, "Back", back)]
    t["WM/Text"] = [ASFByteArrayAttribute("Mood\0".encode("utf-16-le") + "calm\0".encode("utf-16-le"))]
    t.save()
