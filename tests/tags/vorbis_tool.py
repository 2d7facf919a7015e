"""Writes and dumps Vorbis comments of FLAC and Ogg Vorbis files with mutagen, the independent
tagger and reader of the Vorbis comment tests.

  vorbis_tool.py write FILE [PICTURE_BYTES]   rich comment (and pictures) on a .flac or .ogg file
  vorbis_tool.py sample FILE                  a few fields and one small picture
  vorbis_tool.py set FILE KEY=VALUE...        replaces the whole comment with these fields (an
                                              Ogg comment packet without padding)
  vorbis_tool.py dump FILE                    vendor, fields in order, pictures and blocks as JSON
"""
import base64
import hashlib
import json
import sys

from mutagen.flac import FLAC, Picture
from mutagen.oggvorbis import OggVorbis

LONG_COMMENT = "".join("%05d " % i for i in range(40000 // 6)) + "end"


def picture(kind, size, seed):
    # A PNG signature and header with the rest as noise: a real header, so that the picture
    # measures, and a size that does not compress away.
    png = (b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x01\x00\x00\x00\x00\x80\x08\x02"
           b"\x00\x00\x00\x00\x00\x00\x00")
    body = bytes((seed * 131 + i * 7 + (i >> 9)) % 256 for i in range(size - len(png)))
    p = Picture()
    p.type = kind
    p.mime = "image/png"
    p.desc = "Cover \u00e9 %d" % kind
    p.width, p.height, p.depth = 256, 128, 24
    p.data = png + body
    return p


def fields():
    return [
        ("TITLE", "\u6771\u4eac Caf\u00e9 \U0001F3B5"),
        ("ARTIST", "First Artist"),
        ("ARTIST", "\u0411\u044c\u043e\u0440\u043a"),
        ("GENRE", "Rock"),
        ("GENRE", "\u00c9lectronique"),
        ("ALBUM", "\u03b1\u03b2\u03b3 Album"),
        ("ALBUMARTIST", "Album \u00c4rtist"),
        ("TRACKNUMBER", "3"),
        ("TRACKTOTAL", "12"),
        ("DISCNUMBER", "1/2"),
        ("DATE", "2004-07-15"),
        ("COMMENT", LONG_COMMENT),
        ("LYRICS", "Line one\r\nLine two\nLine three"),
        ("REPLAYGAIN_TRACK_GAIN", "-7.03 dB"),
        ("REPLAYGAIN_TRACK_PEAK", "0.98765"),
        ("REPLAYGAIN_ALBUM_GAIN", "-6.50 dB"),
        ("REPLAYGAIN_ALBUM_PEAK", "1.00000"),
        ("MUSICBRAINZ_TRACKID", "8f3471b5-7e6a-48da-86a9-c1c07a0f47ae"),
        ("MUSICBRAINZ_ALBUMID", "2c00d6c3-0c6e-4b4c-9b1f-e6a1b1d3a2f1"),
        ("MUSICBRAINZ_ARTISTID", "a74b1b7f-71a5-4011-9441-d0b5e4122711"),
        ("MY_CUSTOM_KEY", "custom \u2603 value"),
        ("Q9_RATING", "4"),
    ]


SAMPLE = [("TITLE", "\u6771\u4eac Caf\u00e9"), ("ARTIST", "First"), ("ARTIST", "Second"),
          ("GENRE", "Rock"), ("TRACKNUMBER", "3/12"), ("REPLAYGAIN_TRACK_GAIN", "-7.03 dB"),
          ("MY_CUSTOM_KEY", "custom")]


def write(path, picture_bytes, sample=False):
    f = FLAC(path) if path.endswith(".flac") else OggVorbis(path)
    f.delete()
    for key, value in SAMPLE if sample else fields():
        f.tags.append((key, value))
    if sample:
        pictures = [picture(3, picture_bytes, 1)]
    elif picture_bytes:
        pictures = [picture(3, picture_bytes, 1), picture(4, picture_bytes // 3, 2)]
    else:
        pictures = []
    if isinstance(f, FLAC):
        for p in pictures:
            f.add_picture(p)
    else:
        for p in pictures:
            f.tags.append(("METADATA_BLOCK_PICTURE", base64.b64encode(p.write()).decode("ascii")))
    f.save()


def set_fields(path, pairs):
    f = FLAC(path) if path.endswith(".flac") else OggVorbis(path)
    f.delete()
    for pair in pairs:
        key, _, value = pair.partition("=")
        f.tags.append((key, value))
    if isinstance(f, FLAC):
        f.save()
    else:
        f.save(padding=lambda info: 0)


def describe(p):
    return {"type": p.type, "mime": p.mime, "desc": p.desc, "width": p.width, "height": p.height,
            "depth": p.depth, "colors": p.colors, "size": len(p.data),
            "md5": hashlib.md5(p.data).hexdigest()}


def dump(path):
    if path.endswith(".flac"):
        f = FLAC(path)
        out = {"vendor": f.tags.vendor if f.tags else None,
               "fields": [[k, v] for k, v in (f.tags or [])],
               "pictures": [describe(p) for p in f.pictures],
               "blocks": [type(b).__name__ for b in f.metadata_blocks],
               "padding": [b.length for b in f.metadata_blocks if type(b).__name__ == "Padding"]}
    else:
        f = OggVorbis(path)
        out = {"vendor": f.tags.vendor, "fields": [[k, v] for k, v in f.tags],
               "length": f.info.length}
    json.dump(out, sys.stdout, sort_keys=True)


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 0)
    elif sys.argv[1] == "sample":
        write(sys.argv[2], 2000, sample=True)
    elif sys.argv[1] == "set":
        set_fields(sys.argv[2], sys.argv[3:])
    elif sys.argv[1] == "dump":
        dump(sys.argv[2])
