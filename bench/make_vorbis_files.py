"""Writes COUNT richly tagged FLAC files and COUNT Ogg Vorbis files for the Vorbis comment
benchmark: make_vorbis_files.py DIR COUNT. Every file has about twenty fields (several values
for some names) and two pictures: FLAC picture blocks, or METADATA_BLOCK_PICTURE fields in Ogg."""
import base64
import os
import shutil
import subprocess
import sys

from mutagen.flac import FLAC, Picture
from mutagen.oggvorbis import OggVorbis

out, count = sys.argv[1], int(sys.argv[2])
os.makedirs(out, exist_ok=True)
wav = os.path.join(out, "tone.wav")
subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                "sine=frequency=440:duration=2", "-ac", "2", wav], check=True)
sources = {"flac": os.path.join(out, "source.flac"), "ogg": os.path.join(out, "source.ogg")}
subprocess.run(["flac", "--silent", "-f", "-o", sources["flac"], wav], check=True)
subprocess.run(["oggenc", "--quiet", "-o", sources["ogg"], wav], check=True)
os.remove(wav)


def picture(kind, size, seed):
    p = Picture()
    p.type, p.mime, p.desc = kind, "image/jpeg", "Cover %d" % kind
    p.width, p.height, p.depth = 500, 500, 24
    p.data = b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" + bytes((seed + i * 7) % 256 for i in range(size))
    return p


front, back = picture(3, 30000, 1), picture(4, 6000, 2)
for i in range(count):
    fields = [("TITLE", "Title number %d" % i), ("ARTIST", "Artist %d" % (i % 50)),
              ("ARTIST", "Guest %d" % (i % 7)), ("ALBUM", "Album %d" % (i % 200)),
              ("ALBUMARTIST", "Band"), ("GENRE", "Rock"), ("GENRE", "Pop"),
              ("TRACKNUMBER", "%d" % (i % 20 + 1)), ("TRACKTOTAL", "20"), ("DISCNUMBER", "1/1"),
              ("DATE", "2004-07-15"), ("COMPOSER", "Composer %d" % (i % 30)),
              ("COMMENT", "Comment %d" % i), ("LYRICS", "La la la\nline %d\n" % i * 5),
              ("REPLAYGAIN_TRACK_GAIN", "-6.%02d dB" % (i % 100)),
              ("REPLAYGAIN_TRACK_PEAK", "0.98"), ("MUSICBRAINZ_TRACKID", "track-%d" % i),
              ("MUSICBRAINZ_ALBUMID", "album-%d" % (i % 200)), ("ISRC", "XX%010d" % i),
              ("CUSTOM_FIELD", "value %d" % i)]
    for ext, source in sources.items():
        path = os.path.join(out, "%05d.%s" % (i, ext))
        shutil.copyfile(source, path)
        f = FLAC(path) if ext == "flac" else OggVorbis(path)
        for key, value in fields:
            f.tags.append((key, value))
        if ext == "flac":
            f.add_picture(front)
            f.add_picture(back)
        else:
            for p in (front, back):
                f.tags.append(("METADATA_BLOCK_PICTURE", base64.b64encode(p.write()).decode()))
        f.save()
for source in sources.values():
    os.remove(source)
