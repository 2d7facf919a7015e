"""Interoperability corpus: tagged sources from independent writers, converted into
every output, read back independently and compared field by field.

  tag_corpus.py --zelvic BIN [--work DIR] [--jobs N] [--keep] [--lost-file F] [--floor P]
  tag_corpus.py --peer ...      the same with plain `ffmpeg -map_metadata 0` converting

The sources are made at test time: short tones encoded by the real encoders, tagged
by mutagen, kid3-cli (TagLib), eyeD3 and `ffmpeg -metadata`, with the field set of a
tagged library (two artists and two genres, numbers with totals, dates, sort orders,
MusicBrainz and AcoustID ids, ReplayGain, a rating, a user-defined field, unicode,
covers in JFIF, EXIF JPEG and PNG, one cover of 1.5 MB). What a source holds is what
the independent reader finds in it; an output is expected to hold every such field
its format can hold (HOLDABLE). Prints the figures and the lost fields; the exit
status is 1 when the share of arrived fields is below FLOOR_PERCENT or a hard check
fails in a way not listed in KNOWN.
"""
import argparse
import collections
import concurrent.futures
import hashlib
import json
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

# Share of the holdable fields that must arrive exactly, over all outputs. Raised as
# the tag transfer improves.
FLOOR_PERCENT = 96.0

# Hard checks: every source converts, every output decodes in FFmpeg without an error, no
# source's tags vanish without a warning. The failures known today are listed here by
# (source kind, output); they are reported and do not fail the run. Remove an entry once
# its fault is mended.
KNOWN = {
    "converted": lambda kind, output: False,
    "decodes": lambda kind, output: False,
    "readable": lambda kind, output: False,
    "no silent loss": lambda kind, output: False,
}

OUTPUTS = ["aac", "flac", "m4a", "mp3", "mp4", "mpc", "ogg", "wav", "wavpack", "wma"]
OUT_EXT = {"wavpack": "wv"}

FIELDS = [
    "title", "artist", "album", "albumartist", "tracknumber", "tracktotal", "discnumber",
    "disctotal", "date", "originaldate", "genre", "composer", "comment", "lyrics", "bpm",
    "compilation", "grouping", "label", "isrc", "copyright", "artistsort", "albumsort",
    "titlesort", "albumartistsort", "mb_trackid", "mb_albumid", "mb_artistid",
    "mb_albumartistid", "mb_releasegroupid", "acoustid", "rg_track_gain", "rg_track_peak",
    "rg_album_gain", "rg_album_peak", "rating", "custom", "cover_front", "cover_back",
]

# What each output's tag can hold (after the mapping tables of TagLib, Picard and
# Mp3tag). ASF has no standard track total; a Wave file holds an ID3v2 chunk beside
# LIST INFO, as TagLib, mutagen and Picard write it.
HOLDABLE = {o: set(FIELDS) for o in OUTPUTS}
HOLDABLE["wma"] -= {"tracktotal"}

BASE = {
    "title": ["Ünïcødé Title — 東京"],
    "artist": ["Artist One", "Ärtist Twö"],
    "album": ["Album ≠ Ordinary"],
    "albumartist": ["Album Artist"],
    "tracknumber": ["3"], "tracktotal": ["12"], "discnumber": ["1"], "disctotal": ["2"],
    "date": ["2019-05-17"],
    "originaldate": ["1987-03-01"],
    "genre": ["Rock", "Electronic"],
    "composer": ["Compösér"],
    "comment": ["A comment, with ünïcode"],
    "lyrics": ["Line one\nLine two ♪"],
    "bpm": ["128"],
    "compilation": ["1"],
    "grouping": ["Grouping"],
    "label": ["Label Records"],
    "isrc": ["USRC17607839"],
    "copyright": ["℗ 2019 Label"],
    "artistsort": ["One, Artist"], "albumsort": ["Album Ordinary"],
    "titlesort": ["Title Sorted"], "albumartistsort": ["Artist, Album"],
    "mb_trackid": ["0f3c7a2e-1111-4222-8333-944455556666"],
    "mb_albumid": ["1a2b3c4d-2222-4333-8444-a55566667777"],
    "mb_artistid": ["2b3c4d5e-3333-4444-8555-b66677778888"],
    "mb_albumartistid": ["3c4d5e6f-4444-4555-8666-c77788889999"],
    "mb_releasegroupid": ["4d5e6f70-5555-4666-8777-d8889999aaaa"],
    "acoustid": ["5e6f7081-6666-4777-8888-e999aaaabbbb"],
    "rg_track_gain": ["-6.50 dB"], "rg_track_peak": ["0.987654"],
    "rg_album_gain": ["-7.25 dB"], "rg_album_peak": ["0.999969"],
    "rating": ["4"],  # stars; each writer uses its format's scale
    "custom": ["Custom value ✓"],
}
CUSTOM = "CUSTOMFIELD"

# User-defined names as Picard spells them: ID3 TXXX descriptions (the track id also goes
# in UFID) and MP4 freeform names.
FREEFORM = [
    ("mb_trackid", "MusicBrainz Track Id"), ("mb_albumid", "MusicBrainz Album Id"),
    ("mb_artistid", "MusicBrainz Artist Id"), ("mb_albumartistid", "MusicBrainz Album Artist Id"),
    ("mb_releasegroupid", "MusicBrainz Release Group Id"), ("acoustid", "Acoustid Id"),
    ("rg_track_gain", "REPLAYGAIN_TRACK_GAIN"), ("rg_track_peak", "REPLAYGAIN_TRACK_PEAK"),
    ("rg_album_gain", "REPLAYGAIN_ALBUM_GAIN"), ("rg_album_peak", "REPLAYGAIN_ALBUM_PEAK"),
    ("custom", CUSTOM),
]

# Stars <-> the scales in use: POPM as Windows Media Player writes it, WM/SharedUserRating,
# and 0..100 (RATING, MP4 rate, APEv2 Rating), FMPS_RATING 0..1.
POPM_OF = {1: 1, 2: 64, 3: 128, 4: 196, 5: 255}
WMP_OF = {1: 1, 2: 25, 3: 50, 4: 75, 5: 99}


def stars(v, lows):
    """Stars of a value on a scale given by the lowest value of 5, 4, 3, 2 and 1 stars."""
    v = int(v)
    return next((str(5 - i) for i, low in enumerate(lows) if v >= low), None)


def stars_popm(v):
    return stars(v, (224, 160, 96, 32, 1))


def stars_wmp(v):
    return stars(v, (87, 63, 38, 13, 1))


def stars_scaled(text):
    """RATING-like texts: 0..1 (FMPS), 1..5 (stars) or 0..100."""
    try:
        v = float(str(text).strip())
    except ValueError:
        return None
    if v <= 0:
        return None
    if v <= 1.0 and "." in str(text):
        return str(max(1, round(v * 5)))
    if v <= 5:
        return str(int(round(v)))
    return str(max(1, min(5, round(v / 20))))


# ---------------------------------------------------------------------------------------
# Reading: every tag family into the canonical fields, each a list of strings.


def sha(data):
    return hashlib.sha1(bytes(data)).hexdigest()[:12]


def split_pair(text):
    a, _, b = str(text).partition("/")
    return a.strip(), b.strip()


def normal(field, values):
    """Values as compared: numbers as numbers, gains and peaks by their value."""
    out = []
    for v in values:
        v = str(v)
        if field in ("tracknumber", "tracktotal", "discnumber", "disctotal", "bpm"):
            try:
                v = str(int(float(v.split("/")[0])))
            except ValueError:
                pass
        elif field in ("rg_track_gain", "rg_album_gain", "rg_track_peak", "rg_album_peak"):
            try:
                num = float(v.lower().replace("db", "").strip())
                v = "%.2f" % num if "gain" in field else "%.4f" % num
            except ValueError:
                pass
        elif field == "compilation":
            v = "1" if v.strip().lower() in ("1", "true", "yes") else "0"
        out.append(v)
    return out


def put(res, field, values):
    # A value repeated in one field is one value (ffmpeg's ASF writer doubles some).
    values = list(dict.fromkeys(v for v in values if v is not None and str(v) != ""))
    if values and field not in res:
        res[field] = normal(field, values)


def put_rating(res, key, values):
    """The rating, and under "_rating" the key it was found in."""
    values = [v for v in values if v]
    if values and "rating" not in res:
        put(res, "rating", values[:1])
        res["_rating"] = key


def read_id3(tags, res):
    txxx = {}
    for f in tags.getall("TXXX"):
        txxx.setdefault(f.desc.lower(), [str(t) for t in f.text])

    def text(fid):
        fr = tags.get(fid)
        return [str(t) for t in fr.text] if fr is not None and hasattr(fr, "text") else []

    put(res, "title", text("TIT2"))
    put(res, "artist", text("TPE1"))
    put(res, "album", text("TALB"))
    put(res, "albumartist", text("TPE2"))
    for fid, n, t in (("TRCK", "tracknumber", "tracktotal"), ("TPOS", "discnumber", "disctotal")):
        for v in text(fid)[:1]:
            a, b = split_pair(v)
            put(res, n, [a])
            put(res, t, [b])
    put(res, "date", [str(t) for t in text("TDRC")])
    # ID3v2.3 has only the year in TORY; a full date may sit in TXXX:ORIGINALDATE beside it.
    put(res, "originaldate", max([[str(t) for t in text("TDOR")], txxx.get("originaldate", [])],
                                 key=lambda vals: len(vals[0]) if vals else 0))
    if tags.get("TCON") is not None:
        put(res, "genre", tags["TCON"].genres)
    put(res, "composer", text("TCOM"))
    put(res, "comment", [str(t) for f in tags.getall("COMM") if f.desc == "" for t in f.text][:1])
    put(res, "lyrics", [f.text for f in tags.getall("USLT")][:1])
    put(res, "bpm", text("TBPM"))
    put(res, "compilation", text("TCMP") or txxx.get("compilation", []))
    put(res, "grouping", text("TIT1") or text("GRP1"))
    put(res, "label", text("TPUB"))
    put(res, "isrc", text("TSRC"))
    put(res, "copyright", text("TCOP"))
    put(res, "artistsort", text("TSOP"))
    put(res, "albumsort", text("TSOA"))
    put(res, "titlesort", text("TSOT"))
    put(res, "albumartistsort", text("TSO2") or txxx.get("albumartistsort", []))
    ufid = [f.data.decode("latin-1") for f in tags.getall("UFID") if f.owner == "http://musicbrainz.org"]
    put(res, "mb_trackid", ufid)
    for field, desc in FREEFORM[1:]:  # the track id has no TXXX spelling in the references
        put(res, field, txxx.get(desc.lower(), []))
    put_rating(res, "POPM", [stars_popm(f.rating) for f in tags.getall("POPM")])
    put_rating(res, "TXXX:FMPS_Rating", [stars_scaled(v) for v in txxx.get("fmps_rating", [])])
    for f in tags.getall("APIC"):
        if f.type == 3:
            put(res, "cover_front", [sha(f.data)])
        elif f.type == 4:
            put(res, "cover_back", [sha(f.data)])


VORBIS_KEYS = [
    ("title", ["title"]), ("artist", ["artist"]), ("album", ["album"]),
    ("albumartist", ["albumartist", "album artist"]), ("tracktotal", ["tracktotal", "totaltracks"]),
    ("disctotal", ["disctotal", "totaldiscs"]), ("date", ["date"]),
    ("originaldate", ["originaldate", "originalyear"]), ("genre", ["genre"]),
    ("composer", ["composer"]), ("comment", ["comment", "description"]),
    ("lyrics", ["lyrics", "unsyncedlyrics"]), ("bpm", ["bpm"]), ("compilation", ["compilation"]),
    ("grouping", ["grouping"]), ("label", ["label", "organization", "publisher"]),
    ("isrc", ["isrc"]), ("copyright", ["copyright"]), ("artistsort", ["artistsort"]),
    ("albumsort", ["albumsort"]), ("titlesort", ["titlesort"]),
    ("albumartistsort", ["albumartistsort"]), ("mb_trackid", ["musicbrainz_trackid"]),
    ("mb_albumid", ["musicbrainz_albumid"]), ("mb_artistid", ["musicbrainz_artistid"]),
    ("mb_albumartistid", ["musicbrainz_albumartistid"]),
    ("mb_releasegroupid", ["musicbrainz_releasegroupid"]), ("acoustid", ["acoustid_id"]),
    ("rg_track_gain", ["replaygain_track_gain"]), ("rg_track_peak", ["replaygain_track_peak"]),
    ("rg_album_gain", ["replaygain_album_gain"]), ("rg_album_peak", ["replaygain_album_peak"]),
    ("custom", [CUSTOM.lower()]),
]


def read_vorbis(tags, pictures, res):
    d = collections.defaultdict(list)
    for k, v in tags:
        d[k.lower()].append(v)
    for field, keys in VORBIS_KEYS:
        put(res, field, next((d[k] for k in keys if d.get(k)), []))
    for key, n, t in (("tracknumber", "tracknumber", "tracktotal"), ("discnumber", "discnumber", "disctotal")):
        for v in d.get(key, [])[:1]:
            a, b = split_pair(v)
            put(res, n, [a])
            put(res, t, [b])
    put_rating(res, "FMPS_RATING", [stars_scaled(v) for v in d.get("fmps_rating", [])])
    put_rating(res, "RATING", [stars_scaled(v) for k in d if k == "rating" or k.startswith("rating:")
                               for v in d[k]])
    pics = list(pictures)
    if not pics:
        import base64
        from mutagen.flac import Picture
        pics = [Picture(base64.b64decode(v)) for v in d.get("metadata_block_picture", [])]
    for p in pics:
        if p.type == 3:
            put(res, "cover_front", [sha(p.data)])
        elif p.type == 4:
            put(res, "cover_back", [sha(p.data)])


def read_mp4(tags, res):
    free = {}
    for k, v in tags.items():
        if k.startswith("----:"):
            name = k.split(":", 2)[2].lower()
            free[name] = [bytes(x).decode("utf-8", "replace") for x in v]

    def g(key):
        return [str(x) for x in tags.get(key, [])]

    put(res, "title", g("©nam"))
    put(res, "artist", g("©ART"))
    put(res, "album", g("©alb"))
    put(res, "albumartist", g("aART"))
    for key, n, t in (("trkn", "tracknumber", "tracktotal"), ("disk", "discnumber", "disctotal")):
        for a, b in tags.get(key, [])[:1]:
            put(res, n, [a] if a else [])
            put(res, t, [b] if b else [])
    put(res, "date", g("©day"))
    put(res, "originaldate", free.get("originaldate") or free.get("originalyear", []))
    put(res, "genre", g("©gen"))
    put(res, "composer", g("©wrt"))
    put(res, "comment", g("©cmt"))
    put(res, "lyrics", g("©lyr"))
    put(res, "bpm", g("tmpo"))
    put(res, "compilation", ["1" if x else "0" for x in [tags.get("cpil")] if x is not None])
    put(res, "grouping", g("©grp"))
    put(res, "label", free.get("label", []))
    put(res, "isrc", free.get("isrc", []))
    put(res, "copyright", g("cprt"))
    for field, key in (("artistsort", "soar"), ("albumsort", "soal"), ("titlesort", "sonm"),
                       ("albumartistsort", "soaa")):
        put(res, field, g(key))
    for field, name in FREEFORM:
        put(res, field, free.get(name.lower(), []))
    put_rating(res, "MP4 rate", [stars_scaled(v) for v in g("rate") or free.get("rate", [])])
    put_rating(res, "MP4 ----:RATING", [stars_scaled(v) for v in free.get("rating", [])])
    covers = tags.get("covr", [])
    # covr items carry no type: the first is the front cover.
    if covers:
        put(res, "cover_front", [sha(covers[0])])
    if len(covers) > 1:
        put(res, "cover_back", [sha(covers[1])])


ASF_KEYS = [
    ("title", "Title"), ("artist", "Author"), ("album", "WM/AlbumTitle"),
    ("albumartist", "WM/AlbumArtist"), ("tracknumber", "WM/TrackNumber"), ("date", "WM/Year"),
    ("originaldate", "WM/OriginalReleaseTime"), ("originaldate", "WM/OriginalReleaseYear"),
    ("genre", "WM/Genre"), ("composer", "WM/Composer"), ("comment", "Description"),
    ("lyrics", "WM/Lyrics"), ("bpm", "WM/BeatsPerMinute"), ("compilation", "WM/IsCompilation"),
    ("grouping", "WM/ContentGroupDescription"), ("label", "WM/Publisher"), ("isrc", "WM/ISRC"),
    ("copyright", "Copyright"), ("artistsort", "WM/ArtistSortOrder"),
    ("albumsort", "WM/AlbumSortOrder"), ("titlesort", "WM/TitleSortOrder"),
    ("albumartistsort", "WM/AlbumArtistSortOrder"), ("mb_trackid", "MusicBrainz/Track Id"),
    ("mb_albumid", "MusicBrainz/Album Id"), ("mb_artistid", "MusicBrainz/Artist Id"),
    ("mb_albumartistid", "MusicBrainz/Album Artist Id"),
    ("mb_releasegroupid", "MusicBrainz/Release Group Id"), ("acoustid", "Acoustid/Id"),
    ("rg_track_gain", "replaygain_track_gain"), ("rg_track_peak", "replaygain_track_peak"),
    ("rg_album_gain", "replaygain_album_gain"), ("rg_album_peak", "replaygain_album_peak"),
    ("custom", CUSTOM),
]


def asf_value(a):
    v = a.value
    if isinstance(v, bool):
        return "1" if v else "0"
    return str(v)


def read_asf(tags, res):
    lower = {k.lower(): v for k, v in tags.as_dict().items()}
    for field, key in ASF_KEYS:
        put(res, field, [asf_value(a) for a in lower.get(key.lower(), [])])
    for a in lower.get("wm/partofset", [])[:1]:
        n, t = split_pair(asf_value(a))
        put(res, "discnumber", [n])
        put(res, "disctotal", [t])
    put_rating(res, "WM/SharedUserRating", [stars_wmp(a.value) for a in lower.get("wm/shareduserrating", [])])
    for a in lower.get("wm/picture", []):
        raw = bytes(a.value)
        ptype, size = raw[0], struct.unpack_from("<I", raw, 1)[0]
        pos = 5
        for _ in range(2):  # MIME type and description, UTF-16 with a NUL
            while raw[pos:pos + 2] != b"\0\0":
                pos += 2
            pos += 2
        data = raw[pos:pos + size]
        if ptype == 3:
            put(res, "cover_front", [sha(data)])
        elif ptype == 4:
            put(res, "cover_back", [sha(data)])


# APEv2 items: the Vorbis names, but for these.
APE_NAMES = {"albumartist": ["album artist", "albumartist"], "date": ["year"],
             "originaldate": ["originaldate", "original date", "originalyear"],
             "label": ["label", "publisher"]}
APE_KEYS = [(f, APE_NAMES.get(f, keys)) for f, keys in VORBIS_KEYS if f not in ("tracktotal", "disctotal")]


def read_ape(tags, res):
    from mutagen.apev2 import BINARY
    d = {k.lower(): v for k, v in tags.items()}

    def texts(key):
        v = d.get(key)
        if v is None or v.kind == BINARY:
            return []
        return list(v)

    for field, keys in APE_KEYS:
        put(res, field, next((texts(k) for k in keys if texts(k)), []))
    for key, n, t in (("track", "tracknumber", "tracktotal"), ("disc", "discnumber", "disctotal")):
        for v in texts(key)[:1]:
            a, b = split_pair(v)
            put(res, n, [a])
            put(res, t, [b])
    put_rating(res, "APEv2 Rating", [stars_scaled(v) for v in texts("rating")])
    for field, key in (("cover_front", "cover art (front)"), ("cover_back", "cover art (back)")):
        v = d.get(key)
        if v is not None and v.kind == BINARY:
            put(res, field, [sha(bytes(v.value).split(b"\0", 1)[-1])])


LIST_INFO = {b"INAM": "title", b"IART": "artist", b"IPRD": "album", b"ICRD": "date",
             b"IGNR": "genre", b"ICMT": "comment", b"ICOP": "copyright", b"IPRT": "tracknumber",
             b"ITRK": "tracknumber", b"IMUS": "composer"}


def read_list_info(path, res):
    with open(path, "rb") as f:
        data = f.read()
    pos = 12
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"LIST" and body[:4] == b"INFO":
            q = 4
            while q + 8 <= len(body):
                sid, ssize = body[q:q + 4], struct.unpack_from("<I", body, q + 4)[0]
                text = body[q + 8:q + 8 + ssize].split(b"\0")[0].decode("utf-8", "replace")
                if sid in LIST_INFO:
                    put(res, LIST_INFO[sid], [text])
                q += 8 + ssize + (ssize & 1)
        pos += 8 + size + (size & 1)


def read_tags(path):
    """The canonical fields of a file as mutagen (and, for LIST INFO, this script) reads them."""
    import mutagen
    from mutagen.apev2 import APEv2, APENoHeaderError
    from mutagen.id3 import ID3, ID3NoHeaderError, ParseID3v1
    ext = os.path.splitext(path)[1].lower()
    res = {}
    if ext in (".mp3", ".aac"):
        # ID3v2 first, then APEv2, then ID3v1: what a tag lacks comes from the next one.
        try:
            read_id3(ID3(path, load_v1=False), res)
        except ID3NoHeaderError:
            pass
        try:
            read_ape(APEv2(path), res)
        except APENoHeaderError:
            pass
        with open(path, "rb") as f:
            f.seek(max(0, os.path.getsize(path) - 128))
            v1 = ParseID3v1(f.read())
        if v1:
            tag = ID3()
            for frame in v1.values():
                tag.add(frame)
            read_id3(tag, res)
        return res
    f = mutagen.File(path)
    if f is None:
        raise RuntimeError("mutagen does not recognise " + path)
    kind = type(f).__name__
    if f.tags is None:
        pass
    elif kind == "WAVE":
        read_id3(f.tags, res)
    elif kind == "FLAC":
        read_vorbis(f.tags, f.pictures, res)
    elif kind == "OggVorbis":
        read_vorbis(f.tags, [], res)
    elif kind == "MP4":
        read_mp4(f.tags, res)
    elif kind == "ASF":
        read_asf(f.tags, res)
    elif kind in ("Musepack", "WavPack", "MonkeysAudio"):
        read_ape(f.tags, res)
    else:
        raise RuntimeError("no reader for %s (%s)" % (path, kind))
    if ext == ".wav":
        read_list_info(path, res)
    return res


# ---------------------------------------------------------------------------------------
# Material: a short tone in every source format, four covers.


def run(cmd, **kw):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)
    if r.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(map(str, cmd)), r.returncode,
                                                   r.stderr.decode("utf-8", "replace")[-600:]))
    return r


FF = ["ffmpeg", "-nostdin", "-v", "error", "-y"]
FF_CODEC = {
    "mp3": ["-c:a", "libmp3lame", "-b:a", "96k"], "flac": ["-c:a", "flac"],
    "ogg": ["-c:a", "libvorbis", "-q:a", "2"], "m4a": ["-c:a", "aac", "-b:a", "96k"],
    "wma": ["-c:a", "wmav2", "-b:a", "96k"], "wav": ["-c:a", "pcm_s16le"],
    "wv": ["-c:a", "wavpack"], "aac": ["-c:a", "aac", "-b:a", "96k", "-f", "adts"],
}


def encode(tone, out):
    ext = os.path.splitext(out)[1][1:]
    if ext == "mpc":
        run(["mpcenc", "--silent", "--overwrite", "--quality", "3", tone, out])
    else:
        run(FF + ["-i", tone] + FF_CODEC[ext] + [out])


def png(path, width, height, seed):
    rnd = random.Random(seed)
    rows = b"".join(b"\0" + bytes(rnd.getrandbits(8) for _ in range(width * 3)) for _ in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows, 0)) + chunk(b"IEND", b""))


def make_covers(d):
    covers = {}
    jfif = os.path.join(d, "front-jfif.jpg")
    run(FF + ["-f", "lavfi", "-i", "color=c=red:s=48x48", "-frames:v", "1", jfif])
    covers["jfif"] = jfif
    # An EXIF JPEG: the JFIF segment replaced by an APP1 Exif one with an empty IFD.
    other = os.path.join(d, "other.jpg")
    run(FF + ["-f", "lavfi", "-i", "color=c=green:s=40x40", "-frames:v", "1", other])
    data = open(other, "rb").read()
    assert data[2:4] == b"\xff\xe0"
    app0 = struct.unpack(">H", data[4:6])[0]
    tiff = b"II*\0" + struct.pack("<I", 8) + b"\0\0" + b"\0\0\0\0"
    app1 = b"\xff\xe1" + struct.pack(">H", 2 + 6 + len(tiff)) + b"Exif\0\0" + tiff
    covers["exif"] = os.path.join(d, "front-exif.jpg")
    open(covers["exif"], "wb").write(data[:2] + app1 + data[4 + app0:])
    covers["png"] = os.path.join(d, "back.png")
    png(covers["png"], 24, 24, 1)
    covers["big"] = os.path.join(d, "front-big.png")
    png(covers["big"], 708, 708, 2)  # 1.5 MB
    return covers


MIME = {".jpg": "image/jpeg", ".png": "image/png"}

# Cover sets: (front, back) by name.
COVER_SETS = {"A": ("jfif", "png"), "B": ("exif", None), "C": ("big", None), "F": ("png", None),
              "-": (None, None)}


# ---------------------------------------------------------------------------------------
# Writers.


def id3_frames(tags, v, covers, rating):
    from mutagen import id3
    tags.add(id3.TIT2(encoding=3, text=v["title"]))
    tags.add(id3.TPE1(encoding=3, text=v["artist"]))
    tags.add(id3.TALB(encoding=3, text=v["album"]))
    tags.add(id3.TPE2(encoding=3, text=v["albumartist"]))
    tags.add(id3.TRCK(encoding=3, text=["%s/%s" % (v["tracknumber"][0], v["tracktotal"][0])]))
    tags.add(id3.TPOS(encoding=3, text=["%s/%s" % (v["discnumber"][0], v["disctotal"][0])]))
    tags.add(id3.TDRC(encoding=3, text=v["date"]))
    tags.add(id3.TDOR(encoding=3, text=v["originaldate"]))
    tags.add(id3.TCON(encoding=3, text=v["genre"]))
    tags.add(id3.TCOM(encoding=3, text=v["composer"]))
    tags.add(id3.COMM(encoding=3, lang="eng", desc="", text=v["comment"]))
    tags.add(id3.USLT(encoding=3, lang="eng", desc="", text=v["lyrics"][0]))
    tags.add(id3.TBPM(encoding=3, text=v["bpm"]))
    tags.add(id3.TCMP(encoding=3, text=v["compilation"]))
    tags.add(id3.TIT1(encoding=3, text=v["grouping"]))
    tags.add(id3.TPUB(encoding=3, text=v["label"]))
    tags.add(id3.TSRC(encoding=3, text=v["isrc"]))
    tags.add(id3.TCOP(encoding=3, text=v["copyright"]))
    tags.add(id3.TSOP(encoding=3, text=v["artistsort"]))
    tags.add(id3.TSOA(encoding=3, text=v["albumsort"]))
    tags.add(id3.TSOT(encoding=3, text=v["titlesort"]))
    tags.add(id3.TSO2(encoding=3, text=v["albumartistsort"]))
    tags.add(id3.UFID(owner="http://musicbrainz.org", data=v["mb_trackid"][0].encode()))
    for field, desc in FREEFORM[1:]:
        tags.add(id3.TXXX(encoding=3, desc=desc, text=v[field]))
    n = int(v["rating"][0])
    if rating == "fmps":
        tags.add(id3.TXXX(encoding=3, desc="FMPS_Rating", text=["%.1f" % (n / 5)]))
    else:
        tags.add(id3.POPM(email="Windows Media Player 9 Series", rating=POPM_OF[n], count=0))
    for ptype, path in covers:
        tags.add(id3.APIC(encoding=3, mime=MIME[path[-4:]], type=ptype, desc="",
                          data=open(path, "rb").read()))


def vorbis_items(v):
    items = {"TITLE": v["title"], "ARTIST": v["artist"], "ALBUM": v["album"],
             "ALBUMARTIST": v["albumartist"], "TRACKNUMBER": v["tracknumber"],
             "TRACKTOTAL": v["tracktotal"], "DISCNUMBER": v["discnumber"],
             "DISCTOTAL": v["disctotal"], "DATE": v["date"], "ORIGINALDATE": v["originaldate"],
             "GENRE": v["genre"], "COMPOSER": v["composer"], "COMMENT": v["comment"],
             "LYRICS": v["lyrics"], "BPM": v["bpm"], "COMPILATION": v["compilation"],
             "GROUPING": v["grouping"], "LABEL": v["label"], "ISRC": v["isrc"],
             "COPYRIGHT": v["copyright"], "ARTISTSORT": v["artistsort"],
             "ALBUMSORT": v["albumsort"], "TITLESORT": v["titlesort"],
             "ALBUMARTISTSORT": v["albumartistsort"], CUSTOM: v["custom"]}
    for field, keys in VORBIS_KEYS:
        if field.startswith(("mb_", "acoustid", "rg_")):
            items[keys[0].upper()] = v[field]
    return items


def flac_picture(ptype, path):
    from mutagen.flac import Picture
    p = Picture()
    p.type, p.mime, p.desc, p.data = ptype, MIME[path[-4:]], "", open(path, "rb").read()
    return p


def ape_items(v):
    items = {"Title": v["title"], "Artist": v["artist"], "Album": v["album"],
             "Album Artist": v["albumartist"],
             "Track": ["%s/%s" % (v["tracknumber"][0], v["tracktotal"][0])],
             "Disc": ["%s/%s" % (v["discnumber"][0], v["disctotal"][0])], "Year": v["date"],
             "ORIGINALDATE": v["originaldate"], "Genre": v["genre"], "Composer": v["composer"],
             "Comment": v["comment"], "Lyrics": v["lyrics"], "BPM": v["bpm"],
             "Compilation": v["compilation"], "Grouping": v["grouping"], "Label": v["label"],
             "ISRC": v["isrc"], "Copyright": v["copyright"], "ARTISTSORT": v["artistsort"],
             "ALBUMSORT": v["albumsort"], "TITLESORT": v["titlesort"],
             "ALBUMARTISTSORT": v["albumartistsort"], CUSTOM: v["custom"],
             "Rating": [str(int(v["rating"][0]) * 20)]}
    for field, keys in APE_KEYS:
        if field.startswith(("mb_", "acoustid", "rg_")):
            items[keys[0].upper()] = v[field]
    return items


def write_mutagen(path, v, covers, opts):
    from mutagen import id3
    ext = os.path.splitext(path)[1]
    pics = [(3, c) for c in covers[:1] if c] + [(4, c) for c in covers[1:] if c]
    if opts.get("tag") == "ape":  # APEv2 only (MPEG, raw AAC, Musepack, WavPack)
        write_ape(path, v, pics)
        if opts.get("id3v1"):
            write_id3v1(path, v)
        return
    if opts.get("tag") in ("id3v1", "title+id3v1"):
        if opts["tag"] == "title+id3v1":  # an ID3v2 tag with the title alone in front
            t = id3.ID3()
            t.add(id3.TIT2(encoding=3, text=v["title"]))
            t.save(path, v1=0, v2_version=3)
        write_id3v1(path, v)
        return
    if ext in (".mp3", ".aac") or ext == ".wav":
        if ext == ".wav":
            from mutagen.wave import WAVE
            f = WAVE(path)
            f.add_tags()
            id3_frames(f.tags, v, pics, opts.get("rating"))
            f.save(v2_version=opts.get("id3", 4))
            return
        t = id3.ID3()
        id3_frames(t, v, pics, opts.get("rating"))
        t.save(path, v2_version=opts.get("id3", 4), v23_sep=opts.get("sep", "/"))
    elif ext in (".flac", ".ogg"):
        import base64
        import mutagen
        f = mutagen.File(path)
        items = vorbis_items(v)
        n = int(v["rating"][0])
        if opts.get("rating") == "rating":
            items["RATING"] = [str(n * 20)]
        else:
            items["FMPS_RATING"] = ["%.1f" % (n / 5)]
        for k, vals in items.items():
            f[k] = vals
        if ext == ".flac":
            for ptype, c in pics:
                f.add_picture(flac_picture(ptype, c))
        else:
            f["METADATA_BLOCK_PICTURE"] = [base64.b64encode(flac_picture(t, c).write()).decode()
                                           for t, c in pics]
        f.save()
    elif ext == ".m4a":
        from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm
        f = MP4(path)
        t = f.tags if f.tags is not None else f.add_tags() or f.tags
        simple = {"©nam": "title", "©ART": "artist", "©alb": "album", "aART": "albumartist",
                  "©day": "date", "©gen": "genre", "©wrt": "composer", "©cmt": "comment",
                  "©lyr": "lyrics", "©grp": "grouping", "cprt": "copyright", "soar": "artistsort",
                  "soal": "albumsort", "sonm": "titlesort", "soaa": "albumartistsort"}
        for k, field in simple.items():
            t[k] = v[field]
        t["trkn"] = [(int(v["tracknumber"][0]), int(v["tracktotal"][0]))]
        t["disk"] = [(int(v["discnumber"][0]), int(v["disctotal"][0]))]
        t["tmpo"] = [int(v["bpm"][0])]
        t["cpil"] = True
        t["rate"] = [str(int(v["rating"][0]) * 20)]
        for field, name in [("originaldate", "ORIGINALDATE"), ("label", "LABEL"),
                            ("isrc", "ISRC")] + FREEFORM:
            name = name.lower() if field.startswith("rg_") else name
            t["----:com.apple.iTunes:" + name] = [MP4FreeForm(x.encode()) for x in v[field]]
        t["covr"] = [MP4Cover(open(c, "rb").read(), MP4Cover.FORMAT_PNG if c.endswith(".png")
                              else MP4Cover.FORMAT_JPEG) for _, c in pics]
        f.save()
    elif ext == ".wma":
        from mutagen.asf import ASF, ASFByteArrayAttribute, ASFDWordAttribute
        f = ASF(path)
        for field, key in ASF_KEYS:
            if key in ("WM/OriginalReleaseYear",):
                continue
            f[key] = v[field]
        f["WM/TrackNumber"] = v["tracknumber"]
        f["WM/PartOfSet"] = ["%s/%s" % (v["discnumber"][0], v["disctotal"][0])]
        f["WM/SharedUserRating"] = [ASFDWordAttribute(WMP_OF[int(v["rating"][0])])]
        blobs = []
        for ptype, c in pics:
            data = open(c, "rb").read()
            blobs.append(ASFByteArrayAttribute(
                bytes([ptype]) + struct.pack("<I", len(data)) + MIME[c[-4:]].encode("utf-16-le")
                + b"\0\0" + b"\0\0" + data))
        if blobs:
            f["WM/Picture"] = blobs
        f.save()
    elif ext in (".wv", ".mpc"):
        write_ape(path, v, pics)
    else:
        raise RuntimeError("mutagen writer: " + path)


def write_id3v1(path, v):
    """An ID3v1 tag appended: what fits its 30 Latin-1 characters."""
    from mutagen import id3
    frames = {"TIT2": id3.TIT2(text=[v["title"][0].encode("latin-1", "replace").decode("latin-1")]),
              "TPE1": id3.TPE1(text=v["artist"][:1]), "TALB": id3.TALB(text=["Album"]),
              "TDRC": id3.TDRC(text=[v["date"][0][:4]]), "TRCK": id3.TRCK(text=v["tracknumber"]),
              "TCON": id3.TCON(text=v["genre"][:1])}
    with open(path, "ab") as f:
        f.write(id3.MakeID3v1(frames))


def write_ape(path, v, pics):
    from mutagen.apev2 import APEv2, APEValue, BINARY
    t = APEv2()
    for k, vals in ape_items(v).items():
        t[k] = vals
    for ptype, c in pics:
        name = "Cover Art (Front)" if ptype == 3 else "Cover Art (Back)"
        t[name] = APEValue(os.path.basename(c).encode() + b"\0" + open(c, "rb").read(), BINARY)
    t.save(path)


# kid3-cli: its own frame names for the common fields, the format's native keys for the rest.
KID3_COMMON = [("title", "title"), ("album", "album"), ("albumartist", "album artist"),
               ("date", "date"), ("originaldate", "original date"), ("composer", "composer"),
               ("comment", "comment"), ("lyrics", "lyrics"), ("bpm", "bpm"),
               ("compilation", "compilation"), ("grouping", "grouping"), ("label", "publisher"),
               ("isrc", "isrc"), ("copyright", "copyright"), ("artistsort", "sort artist"),
               ("albumsort", "sort album"), ("titlesort", "sort name"),
               ("albumartistsort", "sort album artist")]
KID3_IDS = {
    "id3": {f: k for f, k in FREEFORM if f != "custom"},
    "asf": {f: k for f, k in ASF_KEYS if f.startswith(("mb_", "acoustid", "rg_"))},
}
KID3_IDS["mp4"] = dict(KID3_IDS["id3"])
KID3_IDS["vorbis"] = {f: ks[0].upper() for f, ks in VORBIS_KEYS if f.startswith(("mb_", "acoustid", "rg_"))}
KID3_IDS["ape"] = KID3_IDS["vorbis"]
KID3_FAMILY = {".mp3": "id3", ".wav": "id3", ".flac": "vorbis", ".ogg": "vorbis", ".m4a": "mp4",
               ".wma": "asf", ".wv": "ape", ".mpc": "ape"}
KID3_RATING = {"id3": "196", "vorbis": "80", "mp4": "80", "asf": "75", "ape": "80"}


def q(text):
    return "'" + text.replace("\\", "\\\\").replace("'", "\\'") + "'"


def write_kid3(path, v, covers, opts):
    fam = KID3_FAMILY[os.path.splitext(path)[1]]
    cmds = ["set %s %s" % (q(name), q(v[field][0])) for field, name in KID3_COMMON]
    # kid3-cli splits values at "|" in ID3v2.4 and MP4 only; elsewhere one value is written.
    many = v["artist"], v["genre"]
    if fam not in ("id3", "mp4"):
        many = v["artist"][:1], v["genre"][:1]
    cmds += ["set artist %s" % q("|".join(many[0])), "set genre %s" % q("|".join(many[1])),
             "set track %s" % q("%s/%s" % (v["tracknumber"][0], v["tracktotal"][0])),
             "set 'disc number' %s" % q("%s/%s" % (v["discnumber"][0], v["disctotal"][0])),
             "set rating %s" % KID3_RATING[fam], "set %s %s" % (CUSTOM, q(v["custom"][0]))]
    cmds += ["set %s %s" % (q(name), q(v[field][0])) for field, name in KID3_IDS[fam].items()]
    if covers[0]:
        cmds.append("set picture:%s ''" % q(covers[0]))
    cmds.append("save")
    args = ["kid3-cli"]
    for c in cmds:
        args += ["-c", c]
    run(args + [path], env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))


def write_eyed3(path, v, covers, opts):
    def esc(t):
        return t.replace(":", "\\:")

    lyr = path + ".lyrics.txt"
    open(lyr, "w", encoding="utf-8").write(v["lyrics"][0])
    args = ["eyeD3", "--quiet", "--no-color", "--to-v2.%d" % opts.get("id3", 4),
            "-t", v["title"][0], "-a", v["artist"][0], "-A", v["album"][0],
            "-b", v["albumartist"][0], "-n", v["tracknumber"][0], "-N", v["tracktotal"][0],
            "-d", v["discnumber"][0], "-D", v["disctotal"][0], "--recording-date", v["date"][0][:4] if opts.get("id3") == 3 else v["date"][0],
            "--orig-release-date", v["originaldate"][0], "-G", v["genre"][0],
            "--composer", v["composer"][0], "-c", v["comment"][0], "--add-lyrics", lyr,
            "--bpm", v["bpm"][0], "--publisher", v["label"][0],
            "--text-frame", "TSRC:" + v["isrc"][0], "--text-frame", "TCOP:" + v["copyright"][0],
            "--text-frame", "TCMP:1", "--text-frame", "TIT1:" + v["grouping"][0],
            "--text-frame", "TSOP:" + esc(v["artistsort"][0]),
            "--text-frame", "TSOA:" + v["albumsort"][0], "--text-frame", "TSOT:" + v["titlesort"][0],
            "--text-frame", "TSO2:" + esc(v["albumartistsort"][0]),
            "--unique-file-id", "http\\://musicbrainz.org:" + v["mb_trackid"][0],
            "--add-popularity", "rating@winamp.com:%d:0" % POPM_OF[int(v["rating"][0])],
            "--user-text-frame", "%s:%s" % (CUSTOM, v["custom"][0])]
    for field, desc in KID3_IDS["id3"].items():
        if field != "mb_trackid":
            args += ["--user-text-frame", "%s:%s" % (desc, v[field][0])]
    for c, kind in zip(covers, ("FRONT_COVER", "BACK_COVER")):
        if c:
            args += ["--add-image", "%s:%s" % (c, kind)]
    run(args + [path])
    os.remove(lyr)


def ffmpeg_metadata(ext, v):
    """Keys as ffmpeg's muxer for the format takes them."""
    nums = {"track": "%s/%s" % (v["tracknumber"][0], v["tracktotal"][0]),
            "disc": "%s/%s" % (v["discnumber"][0], v["disctotal"][0])}
    md = {"title": v["title"][0], "artist": v["artist"][0], "album": v["album"][0],
          "date": v["date"][0], "genre": v["genre"][0], "comment": v["comment"][0],
          "copyright": v["copyright"][0]}
    if ext != ".wav":
        md.update(nums, album_artist=v["albumartist"][0], composer=v["composer"][0])
    if ext in (".mp3", ".aac"):
        md.update({"publisher": v["label"][0], "TSRC": v["isrc"][0], "TBPM": v["bpm"][0],
                   "TIT1": v["grouping"][0], "TSOP": v["artistsort"][0],
                   "MusicBrainz Album Id": v["mb_albumid"][0], "Acoustid Id": v["acoustid"][0],
                   "REPLAYGAIN_TRACK_GAIN": v["rg_track_gain"][0], CUSTOM: v["custom"][0]})
    elif ext in (".flac", ".ogg", ".wv"):
        md.update({"LABEL": v["label"][0], "ISRC": v["isrc"][0], "BPM": v["bpm"][0],
                   "ORIGINALDATE": v["originaldate"][0], "MUSICBRAINZ_ALBUMID": v["mb_albumid"][0],
                   "ACOUSTID_ID": v["acoustid"][0], "REPLAYGAIN_TRACK_GAIN": v["rg_track_gain"][0],
                   "FMPS_RATING": "0.8", CUSTOM: v["custom"][0]})
    elif ext == ".m4a":
        md.update({"grouping": v["grouping"][0], "lyrics": v["lyrics"][0], "compilation": "1",
                   "sort_artist": v["artistsort"][0], "sort_album": v["albumsort"][0]})
    elif ext == ".wma":
        md.update({"WM/Publisher": v["label"][0], "WM/ISRC": v["isrc"][0],
                   "MusicBrainz/Album Id": v["mb_albumid"][0], "Acoustid/Id": v["acoustid"][0],
                   "replaygain_track_gain": v["rg_track_gain"][0], CUSTOM: v["custom"][0]})
    return md


def write_ffmpeg(tone, path, v, covers, opts):
    ext = os.path.splitext(path)[1]
    args = FF + ["-i", tone]
    if covers[0] and ext in (".mp3", ".flac", ".m4a"):
        args += ["-i", covers[0], "-map", "0:a", "-map", "1:v", "-c:v", "copy" if ext != ".m4a"
                 else "mjpeg", "-disposition:v", "attached_pic"]
    for k, val in ffmpeg_metadata(ext, v).items():
        args += ["-metadata", "%s=%s" % (k, val)]
    if ext == ".mp3":
        args += ["-id3v2_version", str(opts.get("id3", 4))]
    if ext == ".aac":
        args += ["-write_apetag", "1"]
    run(args + FF_CODEC[ext[1:]] + [path])


WRITERS = {"mutagen": write_mutagen, "kid3": write_kid3, "eyed3": write_eyed3}


# ---------------------------------------------------------------------------------------
# The corpus: one row a source. kind: the source's format and tag; covers: a COVER_SETS key.
SOURCES = [
    # name,              ext,    writer,    covers, options
    ("mutagen-id3v24",   "mp3",  "mutagen", "A", {"id3": 4}),
    ("mutagen-id3v23",   "mp3",  "mutagen", "B", {"id3": 3, "rating": "fmps"}),
    ("mutagen-id3v23nul", "mp3", "mutagen", "F", {"id3": 3, "sep": None, "year": True}),
    ("mutagen-v1ape",    "mp3",  "mutagen", "A", {"tag": "ape", "id3v1": True}),
    ("mutagen-id3v1",    "mp3",  "mutagen", "-", {"tag": "id3v1", "year": True}),
    ("mutagen-title+v1", "mp3",  "mutagen", "-", {"tag": "title+id3v1", "year": True}),
    ("mutagen-flac",     "flac", "mutagen", "A", {}),
    ("mutagen-flacbig",  "flac", "mutagen", "C", {"rating": "rating"}),
    ("mutagen-ogg",      "ogg",  "mutagen", "B", {"rating": "rating"}),
    ("mutagen-m4a",      "m4a",  "mutagen", "A", {}),
    ("mutagen-wma",      "wma",  "mutagen", "A", {}),
    ("mutagen-wav",      "wav",  "mutagen", "B", {"id3": 3}),
    ("mutagen-wv",       "wv",   "mutagen", "A", {}),
    ("mutagen-mpc",      "mpc",  "mutagen", "F", {"year": True}),
    ("mutagen-aacid3",   "aac",  "mutagen", "F", {"id3": 4}),
    ("mutagen-aacape",   "aac",  "mutagen", "A", {"tag": "ape"}),
    ("kid3-mp3",         "mp3",  "kid3",    "B", {}),
    ("kid3-flac",        "flac", "kid3",    "F", {}),
    ("kid3-ogg",         "ogg",  "kid3",    "A", {}),
    ("kid3-m4a",         "m4a",  "kid3",    "A", {"year": True}),
    ("kid3-wma",         "wma",  "kid3",    "F", {}),
    ("kid3-wav",         "wav",  "kid3",    "-", {}),
    ("kid3-wv",          "wv",   "kid3",    "B", {}),
    ("kid3-mpc",         "mpc",  "kid3",    "A", {}),
    ("eyed3-id3v24",     "mp3",  "eyed3",   "A", {"id3": 4}),
    ("eyed3-id3v23",     "mp3",  "eyed3",   "B", {"id3": 3}),
    ("ffmpeg-mp3",       "mp3",  "ffmpeg",  "F", {"id3": 3}),
    ("ffmpeg-flac",      "flac", "ffmpeg",  "F", {}),
    ("ffmpeg-ogg",       "ogg",  "ffmpeg",  "-", {}),
    ("ffmpeg-m4a",       "m4a",  "ffmpeg",  "B", {}),
    ("ffmpeg-wma",       "wma",  "ffmpeg",  "-", {}),
    ("ffmpeg-wav",       "wav",  "ffmpeg",  "-", {}),
    ("ffmpeg-wv",        "wv",   "ffmpeg",  "-", {}),
    ("ffmpeg-aacape",    "aac",  "ffmpeg",  "-", {}),
]


def source_kind(ext, writer, opts):
    tag = {"mp3": "ID3v2", "aac": "ID3v2", "wav": "ID3v2", "flac": "Vorbis", "ogg": "Vorbis",
           "m4a": "MP4", "wma": "ASF", "wv": "APEv2", "mpc": "APEv2"}[ext]
    if opts.get("tag") == "ape":
        tag = "APEv2" + ("+ID3v1" if opts.get("id3v1") else "")
    if opts.get("tag") == "id3v1":
        tag = "ID3v1"
    if opts.get("tag") == "title+id3v1":
        tag = "ID3v2+ID3v1"
    if writer == "ffmpeg" and ext in ("wav", "aac"):
        tag = {"wav": "LIST INFO", "aac": "APEv2"}[ext]
    return "%s %s" % (ext, tag)


def make_source(work, tone, covers, row):
    name, ext, writer, cover_set, opts = row
    path = os.path.join(work, "src", "%s.%s" % (name, ext))
    v = dict(BASE)
    v["title"] = ["%s (%s)" % (BASE["title"][0], name)]
    if opts.get("year"):
        v["date"] = [BASE["date"][0][:4]]
    pics = [covers[c] if c else None for c in COVER_SETS[cover_set]]
    if writer == "ffmpeg":
        write_ffmpeg(tone, path, v, pics, opts)
    else:
        encode(tone, path)
        WRITERS[writer](path, v, pics, opts)
    return path


# ---------------------------------------------------------------------------------------
# Converting, checking, comparing.


CANNOT_HOLD = "the new format cannot hold: "


def convert(zelvic, env, work, output, sources):
    out = os.path.join(work, "out", output)
    os.makedirs(out, exist_ok=True)
    r = subprocess.run([zelvic, "convert", "--to", output, "--out", out, "--jobs", "1", "--json"]
                       + sources, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    lines = {}
    for line in r.stdout.decode("utf-8", "replace").splitlines():
        try:
            obj = json.loads(line)
        except ValueError:
            continue
        if "source" in obj:
            lines[os.path.realpath(obj["source"])] = obj
    return output, r.returncode, lines, r.stderr.decode("utf-8", "replace")


def convert_peer(work, output, sources):
    """The same conversions by a plain `ffmpeg -map_metadata 0`, to calibrate the figures."""
    out = os.path.join(work, "out", output)
    os.makedirs(out, exist_ok=True)
    ext = OUT_EXT.get(output, output)
    codec = FF_CODEC.get({"mp4": "m4a", "wv": "wv"}.get(ext, ext))
    lines = {}
    for src in sources:
        dest = os.path.join(out, os.path.splitext(os.path.basename(src))[0] + "." + ext)
        if codec is None:
            lines[os.path.realpath(src)] = {"status": "skipped", "reason": "no FFmpeg encoder"}
            continue
        r = subprocess.run(FF + ["-i", src, "-map", "0:a", "-map_metadata", "0"] + codec + [dest],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        lines[os.path.realpath(src)] = (
            {"status": "converted", "output": dest, "warnings": []} if r.returncode == 0 else
            {"status": "failed", "reason": r.stderr.decode("utf-8", "replace")[-200:]})
    return output, 0, lines, ""


def decode_errors(paths):
    """FFmpeg's complaints about each file (empty: it decodes cleanly). One FFmpeg decodes a
    batch; a batch with any complaint is decoded again file by file to name the file."""
    args = list(FF)
    for p in paths:
        args += ["-i", p]
    for i in range(len(paths)):
        args += ["-map", "%d:a" % i, "-f", "null", "-"]
    r = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    text = r.stderr.decode("utf-8", "replace").strip()
    if not text and r.returncode == 0:
        return [""] * len(paths)
    if len(paths) == 1:
        return [text or "exit status %d" % r.returncode]
    return [decode_errors([p])[0] for p in paths]


KID3_CHECK = {"Title": "title", "Artist": "artist", "Album": "album", "Album Artist": "albumartist",
              "ALBUM ARTIST": "albumartist",
              "Date": "date", "Track Number": "tracknumber", "Genre": "genre",
              "Composer": "composer", "Comment": "comment", "BPM": "bpm", "Copyright": "copyright",
              "ISRC": "isrc"}


def same_values(second, first):
    """kid3-cli lists APEv2 values after the first one nowhere, and ASF values in the
    order of their objects: a second reader agrees on the same values in any order, or
    on the first of several."""
    if not second:
        return False
    return sorted(second) == sorted(first) or (len(second) == 1 and second[0] == first[0])


def kid3_read(path):
    """A few fields as TagLib reads them: kid3-cli's listing of every tag, ID3v2 or the
    format's own tag before RIFF INFO before ID3v1."""
    r = subprocess.run(["kid3-cli", "-c", "get all 123", path], stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    sections = collections.defaultdict(dict)
    tag = None
    for line in r.stdout.decode("utf-8", "replace").splitlines():
        if line.startswith("Tag "):
            tag = line[4]
            continue
        if tag is None or not line.startswith("  ") or line.startswith("   "):
            continue
        label, _, value = line.strip().partition("  ")
        field = KID3_CHECK.get(label.strip())
        if field:  # several values: joined by "|", or one line each (Vorbis, APEv2, ASF)
            value = value.strip()
            values = value.split("|") if field in ("artist", "genre") else [value]
            sections[tag].setdefault(field, []).extend(values)
    found = {}
    for tag in "231":
        for field, values in sections[tag].items():
            put(found, field, values)
    return found


def pct(a, b):
    return 100.0 * a / b if b else 100.0


def table(title, rows):
    print("\n%s" % title)
    width = max([len(str(k)) for k, _, _ in rows] + [8])
    print("  %-*s %8s %6s %6s" % (width, "", "arrived", "of", "%"))
    for key, ok, total in rows:
        print("  %-*s %8d %6d %6.1f" % (width, key, ok, total, pct(ok, total)))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--zelvic")
    ap.add_argument("--peer", action="store_true", help="convert with ffmpeg instead (no floor)")
    ap.add_argument("--work", default=None)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--keep", action="store_true")
    ap.add_argument("--floor", type=float, default=FLOOR_PERCENT)
    ap.add_argument("--lost-file", help="write every lost field here (tab-separated)")
    args = ap.parse_args()
    if not args.zelvic and not args.peer:
        ap.error("--zelvic or --peer is needed")
    work = args.work or tempfile.mkdtemp(prefix="tagcorpus-")
    if os.path.isdir(work):
        shutil.rmtree(work)
    os.makedirs(os.path.join(work, "src"))
    os.makedirs(os.path.join(work, "cfg"))
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "cfg"), HOME=os.path.join(work, "cfg"),
               QT_QPA_PLATFORM="offscreen")

    tone = os.path.join(work, "tone.wav")
    run(FF + ["-f", "lavfi", "-i", "sine=f=440:d=1", "-ac", "2", "-ar", "44100", tone])
    covers = make_covers(work)
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs))
    # kid3-cli mostly waits (it starts an event loop); more of them share the processors.
    idle_pool = concurrent.futures.ThreadPoolExecutor(max_workers=4 * max(1, args.jobs))
    phases = [("start", time.monotonic())]
    paths = list(pool.map(lambda row: make_source(work, tone, covers, row), SOURCES))
    phases.append(("sources", time.monotonic()))
    truth = {p: read_tags(p) for p in paths}
    kinds = {p: source_kind(row[1], row[2], row[4]) for p, row in zip(paths, SOURCES)}
    writer_of = {p: row[2] for p, row in zip(paths, SOURCES)}

    if args.peer:
        results = list(pool.map(lambda o: convert_peer(work, o, paths), OUTPUTS))
    else:
        results = list(pool.map(lambda o: convert(args.zelvic, env, work, o, paths), OUTPUTS))
    phases.append(("conversions", time.monotonic()))

    failures = collections.defaultdict(list)  # check -> (source kind, output, text)
    tally = collections.defaultdict(lambda: [0, 0])  # key -> [arrived, holdable]
    lost = []  # (output, source, field, cause, detail)
    decode_jobs, kid3_jobs = [], []
    cannot_hold = collections.defaultdict(collections.Counter)  # output -> what it "cannot hold"
    attempted = collections.defaultdict(set)  # check -> (source kind, output) it was made for
    for output, _, lines, stderr in results:
        for p in paths:
            line = lines.get(os.path.realpath(p))
            name = os.path.basename(p)
            attempted["converted"].add((kinds[p], output))
            if line is None or line.get("status") != "converted":
                why = (line or {}).get("reason") or stderr.strip()[-300:]
                failures["converted"].append((kinds[p], output, "%s -> %s: %s" % (name, output, why)))
                continue
            dest = line["output"]
            warnings = line.get("warnings") or []
            for check in ("readable", "decodes", "no silent loss"):
                attempted[check].add((kinds[p], output))
            for w in warnings:
                if w.startswith(CANNOT_HOLD):
                    for item in w[len(CANNOT_HOLD):].split(", "):
                        cannot_hold[output][item.strip()] += 1
            try:
                got = read_tags(dest)
            except Exception as e:  # noqa: BLE001 - any reader error makes the output unreadable
                got = {}
                failures["readable"].append((kinds[p], output, "%s -> %s: %s: %s" % (
                    name, output, type(e).__name__, e)))
            decode_jobs.append((kinds[p], name, output, dest))
            kid3_jobs.append((dest, got))
            holdable = [f for f in FIELDS if f in truth[p] and f in HOLDABLE[output]]
            keys = ("all", "output " + output, "source " + kinds[p], "writer " + writer_of[p],
                    "row %s %s" % (name, output), "row %s all" % name)
            arrived = compare(truth[p], got, holdable, output, keys, tally, lost, name, bool(warnings))
            if holdable and arrived == 0 and not warnings:
                failures["no silent loss"].append(
                    (kinds[p], output, "%s -> %s: none of %d fields arrived, no warning"
                     % (name, output, len(holdable))))

    phases.append(("reading back", time.monotonic()))
    batches = [decode_jobs[i:i + 10] for i in range(0, len(decode_jobs), 10)]
    decoded = [(j, err) for batch, errs in zip(batches, pool.map(
        lambda b: decode_errors([j[3] for j in b]), batches)) for j, err in zip(batch, errs)]
    phases.append(("ffmpeg decoding", time.monotonic()))
    for (kind, name, output, dest), err in decoded:
        if err:
            failures["decodes"].append((kind, output, "%s -> %s: %s" % (name, output, err.splitlines()[0])))
    agree = collections.defaultdict(lambda: [0, 0])
    readable = [j for j in kid3_jobs if not j[0].endswith(".aac")]  # TagLib has no raw AAC
    for got_kid3, (dest, got) in zip(idle_pool.map(lambda j: kid3_read(j[0]), readable), readable):
        for field in KID3_CHECK.values():
            if field in got:
                for key in ("all", os.path.basename(os.path.dirname(dest))):
                    agree[key][1] += 1
                    agree[key][0] += same_values(got_kid3.get(field), got[field])

    phases.append(("kid3-cli", time.monotonic()))
    report(paths, truth, kinds, tally, agree, lost)
    print("\n\"The new format cannot hold\" warnings (files naming each item), by output:")
    for o in OUTPUTS:
        print("  %-8s %s" % (o, ", ".join("%s (%d)" % kv for kv in sorted(cannot_hold[o].items())) or "-"))
    if args.lost_file:
        with open(args.lost_file, "w", encoding="utf-8") as f:
            f.write("output\tsource\tfield\tcause\tvalues\n")
            for item in lost:
                f.write("\t".join(item).replace("\n", "\\n") + "\n")

    share = pct(*tally["all"])
    print("\nHard checks (known failures are reported, every other one fails the test):")
    status = 0
    for check in ("converted", "readable", "decodes", "no silent loss"):
        items = failures.get(check, [])
        new = [t for kind, output, t in items if not KNOWN[check](kind, output)]
        print("  %-15s %d failures, %d of them not known" % (check, len(items), len(new)))
        for _, _, text in items:
            print("    " + text)
        known = {(k, o) for k, o in attempted[check] if KNOWN[check](k, o)}
        if known and not known & {(kind, output) for kind, output, _ in items}:
            print("    the known failures of this check no longer occur: remove them from KNOWN")
        status |= bool(new)
    print("\nSeconds: " + ", ".join("%s %.1f" % (name, t - phases[i][1])
                                     for i, (name, t) in enumerate(phases[1:])))
    print("\nOverall %.1f %% of holdable fields arrived (floor %.1f %%)" % (share, args.floor))
    if share < args.floor:
        status = 1
    if not args.keep and not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return status


def compare(truth, got, holdable, output, keys, tally, lost, name, warned):
    """Counts each holdable field under keys (and its own ones) as arrived or not; the lost
    ones go to lost with their cause. Returns how many arrived."""
    arrived = 0
    for f in holdable:
        ok = got.get(f) == truth[f]
        arrived += ok
        own = ("field " + f, "cell %s %s" % (f, output))
        if f == "rating":
            own += ("rating %s %s" % (truth["_rating"], output), "rating %s all" % truth["_rating"])
        for key in keys + own:
            tally[key][0] += ok
            tally[key][1] += 1
        if ok:
            continue
        if f not in got:
            cause = "missing"
        elif len(truth[f]) > 1 and len(got[f]) == 1:
            cause = "values joined"
        else:
            cause = "changed"
        lost.append((output, name, f, cause, "%r -> %r" % (truth[f], got.get(f))))
        tally["lost"][1] += 1
        tally["lost"][0] += not warned
    return arrived


def report(paths, truth, kinds, tally, agree, lost):
    print("Sources: %d (%s); outputs: %s" % (len(paths), ", ".join(sorted(set(kinds.values()))),
                                            " ".join(OUTPUTS)))
    print("Fields in the sources as mutagen reads them:")
    for p in paths:
        missing = [f for f in FIELDS if f not in truth[p]]
        print("  %-24s %2d fields; not written: %s" % (os.path.basename(p), len(FIELDS) - len(missing),
                                                        " ".join(missing) or "-"))
    keys = sorted(tally)
    no_wav = [sum(tally["output " + o][i] for o in OUTPUTS if o != "wav") for i in (0, 1)]
    three = [sum(tally["output " + o][i] for o in ("mp3", "flac", "ogg")) for i in (0, 1)]
    table("Holdable fields arrived exactly, overall", [
        ("all",) + tuple(tally["all"]), ("all but wav",) + tuple(no_wav),
        ("mp3+flac+ogg",) + tuple(three)])
    for prefix in ("output ", "source ", "writer "):
        table("by " + prefix.strip(), [(k[len(prefix):],) + tuple(tally[k]) for k in keys
                                        if k.startswith(prefix)])
    matrix("by field and output (%)", FIELDS, "cell", lambda f: "field " + f, tally)
    matrix("by source and output (%)", [os.path.basename(p) for p in paths], "row",
           lambda n: "row %s all" % n, tally)
    print("\nRatings: %d of %d (%.1f %%)" % (tally["field rating"][0], tally["field rating"][1],
                                            pct(*tally["field rating"])))
    scales = sorted({k.split(" ", 1)[1].rsplit(" ", 1)[0] for k in tally if k.startswith("rating ")})
    matrix("ratings by the source's key and output (%)", scales, "rating", lambda r: "rating %s all" % r,
           tally)
    print("Lost fields in outputs that got no warning at all: %d of %d" % tuple(tally["lost"]))
    print("Second reader (kid3-cli on TagLib) agrees with mutagen on %d of %d values (%.1f %%): %s"
          % (agree["all"][0], agree["all"][1], pct(*agree["all"]),
             ", ".join("%s %.0f" % (o, pct(*agree[o])) for o in OUTPUTS if o in agree)))

    print("\nLost fields by field and cause: count, outputs (sources each), an example")
    groups = collections.defaultdict(list)
    for output, name, f, cause, detail in lost:
        groups[(f, cause)].append((output, name, detail))
    for (f, cause), items in sorted(groups.items()):
        per_out = collections.Counter(o for o, _, _ in items)
        examples = sorted({d for _, _, d in items})
        print("  %-17s %-13s %3d: %s" % (f, cause, len(items),
                                        " ".join("%s(%d)" % (o, per_out[o]) for o in OUTPUTS if o in per_out)))
        for d in examples[:2 if cause != "missing" else 1]:
            print("      e.g. %s" % d[:150].replace("\n", "\\n"))


def matrix(title, rows, prefix, total_key, tally):
    print("\n" + title)
    width = max(len(r) for r in rows) + 1
    print("  %-*s %s   all" % (width, "", " ".join("%7s" % o[:7] for o in OUTPUTS)))
    for r in rows:
        cells = []
        for o in OUTPUTS:
            ok, n = tally.get("%s %s %s" % (prefix, r, o), (0, 0))
            cells.append("%7s" % ("%.0f" % pct(ok, n) if n else "-"))
        print("  %-*s %s %5.1f" % (width, r, " ".join(cells), pct(*tally.get(total_key(r), (0, 0)))))


if __name__ == "__main__":
    sys.exit(main())
