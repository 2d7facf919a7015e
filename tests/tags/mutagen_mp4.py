"""MP4 items with mutagen, the independent tagger and reader of the MP4 tests.

  mutagen_mp4.py tag FILE          every standard item, free-form items, pairs, two covers
  mutagen_mp4.py set FILE JSON     the items of a JSON object (texts, [n, m] pairs, numbers)
  mutagen_mp4.py dump FILE         every item as JSON on stdout
  mutagen_mp4.py co64 IN OUT       IN with its first chunk offset table written as "co64"
  mutagen_mp4.py strip IN OUT      IN without "udta" (its movie must follow its media data)
"""
import hashlib
import json
import os
import struct
import subprocess
import sys
import tempfile
import zlib

from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm, MP4Tags
from mutagen.mp4._atom import Atoms

# Number items this program reads that mutagen does not know: rendered as
# 16-bit integers the way mutagen renders "tmpo".
for key in (b"rati", b"obsc", b"rtyp", b"qual", b"gnre"):
    MP4Tags._MP4Tags__atoms[key] = (MP4Tags._MP4Tags__parse_integer,
                                    MP4Tags._MP4Tags__render_integer, 2)


def image(ext):
    """A small real image made by FFmpeg."""
    path = os.path.join(tempfile.mkdtemp(), "i." + ext)
    subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=32x32",
                    "-frames:v", "1", path], check=True)
    data = open(path, "rb").read()
    os.remove(path)
    return data


def picture(seed, size, png=False):
    """A real image of about size bytes: FFmpeg's, grown by comment segments
    (JPEG) or a private chunk (PNG) that decoders pass over."""
    base = image("png" if png else "jpg")
    filler = bytes((seed * 31 + i * 7) % 256 for i in range(max(0, size - len(base))))
    if png:
        end = base.rindex(b"IEND") - 4
        chunk = b"zzZz" + filler
        data = base[:end] + struct.pack(">I", len(filler)) + chunk + \
            struct.pack(">I", zlib.crc32(chunk)) + base[end:]
        return MP4Cover(data, MP4Cover.FORMAT_PNG)
    segments = b""
    for at in range(0, len(filler), 65533):
        part = filler[at:at + 65533]
        segments += b"\xff\xfe" + struct.pack(">H", len(part) + 2) + part
    return MP4Cover(base[:2] + segments + base[2:], MP4Cover.FORMAT_JPEG)


def free(text):
    return [MP4FreeForm(text.encode("utf-8"))]


def tag(path):
    m = MP4(path)
    if m.tags is None:
        m.add_tags()
    t = m.tags
    t["\xa9nam"] = ["T\u00eftle \u6771\u4eac \U0001F3B5"]
    t["\xa9ART"] = ["First Artist", "Second Artist"]
    t["\xa9alb"] = ["Album"]
    t["aART"] = ["Album Artist"]
    t["\xa9wrt"] = ["Composer"]
    t["\xa9gen"] = ["Rock", "Pop"]
    t["\xa9day"] = ["2004-07-15"]
    t["\xa9cmt"] = ["A comment"]
    t["\xa9lyr"] = ["Line one\nLine two"]
    t["\xa9grp"] = ["Grouping"]
    t["\xa9too"] = ["Encoder"]
    t["\xa9cpy"] = ["(c) Someone"]
    t["trkn"] = [(3, 12)]
    t["disk"] = [(1, 2)]
    t["tmpo"] = [128]
    t["cpil"] = True
    t["pgap"] = True
    t["soal"] = ["Album sort"]
    t["soar"] = ["Artist sort"]
    t["sonm"] = ["Title sort"]
    t["soaa"] = ["Album artist sort"]
    t["tit3"] = ["Subtitle"]
    t["labl"] = ["Label"]
    t["ISRC"] = ["USRC17607839"]
    t["cat#"] = ["CAT-001"]
    t["mood"] = ["Calm"]
    t["tkey"] = ["Am"]
    t["qcf1"] = ["Custom one"]
    t["rati"] = [4]
    t["obsc"] = [51]
    t["rtyp"] = [2]
    t["qual"] = [3]
    t["covr"] = [picture(1, 150 * 1024), picture(2, 2000, png=True)]
    t["----:com.apple.iTunes:MusicBrainz Album Id"] = free("album-id-1")
    t["----:com.apple.iTunes:MusicBrainz Artist Id"] = free("artist-id-2")
    t["----:com.apple.iTunes:MusicBrainz Track Id"] = free("track-id-3")
    t["----:com.apple.iTunes:Acoustid Id"] = free("acoustid-4")
    t["----:org.example:Keep Me"] = free("kept")
    m.save()


def set_items(path, items):
    m = MP4(path)
    if m.tags is None:
        m.add_tags()
    for key, value in json.loads(items).items():
        if key.startswith("----"):
            m.tags[key] = [MP4FreeForm(v.encode("utf-8")) for v in value]
        elif key in ("trkn", "disk"):
            m.tags[key] = [tuple(value)]
        else:
            m.tags[key] = value
    m.save()


def dump(path):
    m = MP4(path)
    out = {}
    for key, values in (m.tags or {}).items():
        if key == "covr":
            out[key] = [{"format": int(c.imageformat), "size": len(c),
                         "md5": hashlib.md5(bytes(c)).hexdigest()} for c in values]
        elif key.startswith("----"):
            out[key] = [bytes(v).decode("utf-8") for v in values]
        elif isinstance(values, list):
            out[key] = [list(v) if isinstance(v, tuple) else v for v in values]
        else:
            out[key] = values
    json.dump(out, sys.stdout, sort_keys=True)


def co64(src, dst):
    """Rewrites the first "stco" as "co64": the atoms around it grow by four bytes
    an entry, and when the movie comes before the media data every chunk offset
    of every table grows by that much too."""
    data = bytearray(open(src, "rb").read())
    with open(src, "rb") as f:
        atoms = Atoms(f)
    moov = atoms.path(b"moov")[0]
    tables = []

    def walk(atom, path):
        for child in atom.children or []:
            if child.name in (b"stco", b"co64"):
                tables.append((path + [atom], child))
            walk(child, path + [atom])
    walk(moov, [])
    parents, stco = next((p, t) for p, t in tables if t.name == b"stco")
    count = struct.unpack(">I", data[stco.offset + 12:stco.offset + 16])[0]
    growth = 4 * count
    mdat = atoms.path(b"mdat")[0]
    shift = growth if moov.offset < mdat.offset else 0

    def entries(t):
        width = 8 if t.name == b"co64" else 4
        n = struct.unpack(">I", data[t.offset + 12:t.offset + 16])[0]
        fmt = ">Q" if width == 8 else ">I"
        return [struct.unpack_from(fmt, data, t.offset + 16 + i * width)[0] for i in range(n)]

    # Other tables first (their bytes stay where they are relative to each other).
    for _, t in tables:
        if t is stco:
            continue
        width = 8 if t.name == b"co64" else 4
        fmt = ">Q" if width == 8 else ">I"
        for i, v in enumerate(entries(t)):
            struct.pack_into(fmt, data, t.offset + 16 + i * width, v + shift)
    new = b"".join(struct.pack(">Q", v + shift) for v in entries(stco))
    table = struct.pack(">I", 16 + len(new)) + b"co64" + bytes(data[stco.offset + 8:stco.offset + 16]) + new
    for p in parents:
        size = struct.unpack(">I", data[p.offset:p.offset + 4])[0]
        struct.pack_into(">I", data, p.offset, size + growth)
    data[stco.offset:stco.offset + stco.length] = table
    open(dst, "wb").write(bytes(data))


def strip(src, dst):
    data = bytearray(open(src, "rb").read())
    with open(src, "rb") as f:
        atoms = Atoms(f)
    moov, udta = atoms.path(b"moov", b"udta")
    assert moov.offset > atoms.path(b"mdat")[0].offset
    struct.pack_into(">I", data, moov.offset, moov.length - udta.length)
    del data[udta.offset:udta.offset + udta.length]
    open(dst, "wb").write(bytes(data))


if __name__ == "__main__":
    cmd = sys.argv[1]
    if cmd == "tag":
        tag(sys.argv[2])
    elif cmd == "set":
        set_items(sys.argv[2], sys.argv[3])
    elif cmd == "dump":
        dump(sys.argv[2])
    elif cmd == "co64":
        co64(sys.argv[2], sys.argv[3])
    elif cmd == "strip":
        strip(sys.argv[2], sys.argv[3])
