"""Tags files with independent taggers and reads them back under the keys other readers use.

  vocabulary_tool.py write WRITER FILE    WRITER: mutagen, kid3, eyed3 or ffmpeg-IN (ffmpeg
                                          encodes IN into FILE with the tags)
  vocabulary_tool.py read FILE            the fields as JSON, normalised across formats

The reader looks only where the common taggers (Picard, TagLib, Mp3tag) look: a value
under a key of this program's own does not count. Ratings are read as stars (0..5),
pictures as "type:digest" in file order ("covr" items, which have no type, read as
"front" for the first and "other" for the rest).
"""
import hashlib
import json
import subprocess
import sys

FIELDS = {
    "title": "T\u00eftle",
    "artist": ["Artist One", "Artist \u0411"],
    "albumartist": "Album Artist",
    "album": "Album",
    "genre": ["Rock", "Pop"],
    "date": "2019",
    "originaldate": "1999",
    "track": "3/12",
    "disc": "1/2",
    "comment": "A comment",
    "composer": "Composer",
    "grouping": "Grouping",
    "label": "Label",
    "isrc": "USRC17607839",
    "copyright": "2019 Label",
    "compilation": "1",
    "albumartistsort": "Artist, Album",
    "artistsort": "One, Artist",
    "albumsort": "Album, The",
    "titlesort": "Title, The",
    "bpm": "120",
    "mb_albumartistid": "11111111-2222-4333-8444-555555555555",
    "mb_releasegroupid": "66666666-7777-4888-8999-000000000000",
    "mb_albumid": "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee",
    "mb_trackid": "12345678-1234-4234-8234-123456789012",
    "acoustid": "abcdef01-2345-4678-89ab-cdef01234567",
    "rating": 4,
    "custom": "My own value",
}
FRONT = b"\xff\xd8\xff\xe0" + bytes((i * 13 + 1) % 256 for i in range(1500))
BACK = b"\x89PNG\r\n\x1a\n" + bytes((i * 7 + 3) % 256 for i in range(900))
MB = "http://musicbrainz.org"
CUSTOM = "MY_FIELD"


def digest(data):
    return hashlib.sha1(bytes(data)).hexdigest()[:10]


def year(v):
    return str(v)[:4] if v else ""


# --- writing ---

def write_mutagen(path):
    import mutagen
    f = FIELDS
    n, total = f["track"].split("/")
    d, dtotal = f["disc"].split("/")
    if path.endswith(".mp3"):
        from mutagen.id3 import (APIC, COMM, ID3, POPM, TALB, TCMP, TCOM, TCON, TCOP, TDOR,
                                 TBPM, TDRC, TIT1, TIT2, TPE1, TPE2, TPOS, TPUB, TRCK, TSO2,
                                 TSOA, TSOP, TSOT, TSRC, TXXX, UFID)
        t = ID3()
        for frame in (TIT2(encoding=3, text=f["title"]), TPE1(encoding=3, text=f["artist"]),
                      TPE2(encoding=3, text=f["albumartist"]), TALB(encoding=3, text=f["album"]),
                      TCON(encoding=3, text=f["genre"]), TDRC(encoding=3, text=f["date"]),
                      TDOR(encoding=3, text=f["originaldate"]), TRCK(encoding=3, text=f["track"]),
                      TPOS(encoding=3, text=f["disc"]),
                      COMM(encoding=3, lang="eng", desc="", text=f["comment"]),
                      TCOM(encoding=3, text=f["composer"]), TIT1(encoding=3, text=f["grouping"]),
                      TPUB(encoding=3, text=f["label"]), TSRC(encoding=3, text=f["isrc"]),
                      TCOP(encoding=3, text=f["copyright"]), TCMP(encoding=3, text="1"),
                      TSO2(encoding=3, text=f["albumartistsort"]),
                      TSOP(encoding=3, text=f["artistsort"]),
                      TSOA(encoding=3, text=f["albumsort"]),
                      TSOT(encoding=3, text=f["titlesort"]), TBPM(encoding=3, text=f["bpm"]),
                      TXXX(encoding=3, desc="MusicBrainz Album Artist Id",
                           text=f["mb_albumartistid"]),
                      TXXX(encoding=3, desc="MusicBrainz Release Group Id",
                           text=f["mb_releasegroupid"]),
                      TXXX(encoding=3, desc="MusicBrainz Album Id", text=f["mb_albumid"]),
                      UFID(owner=MB, data=f["mb_trackid"].encode()),
                      TXXX(encoding=3, desc="Acoustid Id", text=f["acoustid"]),
                      TXXX(encoding=3, desc=CUSTOM, text=f["custom"]),
                      POPM(email="Windows Media Player 9 Series", rating=196, count=0),
                      APIC(encoding=3, mime="image/jpeg", type=3, desc="", data=FRONT),
                      APIC(encoding=3, mime="image/png", type=4, desc="back", data=BACK)):
            t.add(frame)
        t.save(path, v2_version=4)
        return
    if path.endswith(".m4a"):
        from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm
        t = MP4(path)
        ff = "----:com.apple.iTunes:"
        t["\xa9nam"] = f["title"]
        t["\xa9ART"] = f["artist"]
        t["aART"] = f["albumartist"]
        t["\xa9alb"] = f["album"]
        t["\xa9gen"] = f["genre"]
        t["\xa9day"] = f["date"]
        t["trkn"] = [(int(n), int(total))]
        t["disk"] = [(int(d), int(dtotal))]
        t["\xa9cmt"] = f["comment"]
        t["\xa9wrt"] = f["composer"]
        t["\xa9grp"] = f["grouping"]
        t["cprt"] = f["copyright"]
        t["cpil"] = True
        t["soaa"] = f["albumartistsort"]
        t["soar"] = f["artistsort"]
        t["soal"] = f["albumsort"]
        t["sonm"] = f["titlesort"]
        t["tmpo"] = [int(f["bpm"])]
        t["rate"] = str(f["rating"] * 20)
        for key, name in (("LABEL", "label"), ("ISRC", "isrc"), ("ORIGINALDATE", "originaldate"),
                          ("MusicBrainz Album Artist Id", "mb_albumartistid"),
                          ("MusicBrainz Release Group Id", "mb_releasegroupid"),
                          ("MusicBrainz Album Id", "mb_albumid"),
                          ("MusicBrainz Track Id", "mb_trackid"), ("Acoustid Id", "acoustid"),
                          (CUSTOM, "custom")):
            t[ff + key] = [MP4FreeForm(f[name].encode())]
        t["covr"] = [MP4Cover(FRONT, MP4Cover.FORMAT_JPEG), MP4Cover(BACK, MP4Cover.FORMAT_PNG)]
        t.save()
        return
    # Vorbis comments (FLAC, Ogg)
    from mutagen.flac import Picture
    t = mutagen.File(path)
    for key, value in (("TITLE", f["title"]), ("ARTIST", f["artist"]),
                       ("ALBUMARTIST", f["albumartist"]), ("ALBUM", f["album"]),
                       ("GENRE", f["genre"]), ("DATE", f["date"]),
                       ("ORIGINALDATE", f["originaldate"]), ("TRACKNUMBER", n),
                       ("TRACKTOTAL", total), ("DISCNUMBER", d), ("DISCTOTAL", dtotal),
                       ("COMMENT", f["comment"]), ("COMPOSER", f["composer"]),
                       ("GROUPING", f["grouping"]), ("LABEL", f["label"]), ("ISRC", f["isrc"]),
                       ("COPYRIGHT", f["copyright"]), ("COMPILATION", "1"),
                       ("ALBUMARTISTSORT", f["albumartistsort"]),
                       ("ARTISTSORT", f["artistsort"]), ("ALBUMSORT", f["albumsort"]),
                       ("TITLESORT", f["titlesort"]), ("BPM", f["bpm"]),
                       ("MUSICBRAINZ_ALBUMARTISTID", f["mb_albumartistid"]),
                       ("MUSICBRAINZ_RELEASEGROUPID", f["mb_releasegroupid"]),
                       ("MUSICBRAINZ_ALBUMID", f["mb_albumid"]),
                       ("MUSICBRAINZ_TRACKID", f["mb_trackid"]), ("ACOUSTID_ID", f["acoustid"]),
                       ("FMPS_RATING", "%.1f" % (f["rating"] / 5)), (CUSTOM, f["custom"])):
        t[key] = value
    pictures = []
    for kind, mime, data in ((3, "image/jpeg", FRONT), (4, "image/png", BACK)):
        p = Picture()
        p.type, p.mime, p.data = kind, mime, data
        pictures.append(p)
    if path.endswith(".flac"):
        for p in pictures:
            t.add_picture(p)
    else:
        import base64
        t["METADATA_BLOCK_PICTURE"] = [base64.b64encode(p.write()).decode() for p in pictures]
    t.save()


def run(argv):
    r = subprocess.run(argv, capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("%s failed: %s" % (argv[0], r.stderr))


def write_kid3(path):
    # TagLib underneath: its own choice of keys in every format.
    f = FIELDS
    cmds = ["set title '%s'" % f["title"], "set artist '%s'" % f["artist"][0],
            "set 'album artist' '%s'" % f["albumartist"], "set album '%s'" % f["album"],
            "set genre '%s'" % f["genre"][0], "set date '%s'" % f["date"],
            "set 'original date' '%s'" % f["originaldate"], "set 'track number' '%s'" % f["track"],
            "set 'disc number' '%s'" % f["disc"], "set comment '%s'" % f["comment"],
            "set composer '%s'" % f["composer"], "set grouping '%s'" % f["grouping"],
            "set publisher '%s'" % f["label"], "set isrc '%s'" % f["isrc"],
            "set copyright '%s'" % f["copyright"],
            "set 'sort album artist' '%s'" % f["albumartistsort"],
            "set 'sort artist' '%s'" % f["artistsort"]]
    argv = ["kid3-cli"]
    for c in cmds:
        argv += ["-c", c]
    run(argv + [path])


def write_eyed3(path):
    f = FIELDS
    run(["eyeD3", "--quiet", "--to-v2.3", "-t", f["title"], "-a", f["artist"][0],
         "-b", f["albumartist"], "-A", f["album"], "-G", f["genre"][0], "-Y", f["date"],
         "-n", "3", "-N", "12", "-d", "1", "-D", "2", "-c", f["comment"],
         "--composer", f["composer"], "--text-frame", "TPUB:" + f["label"],
         "--text-frame", "TIT1:" + f["grouping"], "--text-frame", "TSRC:" + f["isrc"],
         "--user-text-frame", CUSTOM + ":" + f["custom"],
         "--user-text-frame", "MusicBrainz Album Artist Id:" + f["mb_albumartistid"],
         "--add-popularity", "Windows Media Player 9 Series:196", path])


def write_ffmpeg(source, path):
    f = FIELDS
    meta = {"title": f["title"], "artist": f["artist"][0], "album_artist": f["albumartist"],
            "album": f["album"], "genre": f["genre"][0], "date": f["date"], "track": f["track"],
            "disc": f["disc"], "comment": f["comment"], "composer": f["composer"],
            "copyright": f["copyright"], "publisher": f["label"], CUSTOM: f["custom"]}
    argv = ["ffmpeg", "-v", "error", "-y", "-i", source, "-map", "0:a", "-map_metadata", "-1"]
    for k, v in meta.items():
        argv += ["-metadata", "%s=%s" % (k, v)]
    run(argv + [path])


# --- reading ---

def pair(n, total):
    n, total = str(n or "").strip().lstrip("0"), str(total or "").strip().lstrip("0")
    return "%s/%s" % (n, total) if total else n


def split_pair(text):
    parts = str(text or "").split("/")
    return parts[0], parts[1] if len(parts) > 1 else ""


def stars(value, scale):
    try:
        v = float(value)
    except (TypeError, ValueError):
        return 0
    if v <= 0:
        return 0
    return int(v * 5 / scale + 0.5)


def read_id3(path):
    from mutagen.id3 import ID3
    t = ID3(path)

    def g(key):
        return "; ".join(str(x) for x in t[key].text) if key in t else ""

    def txxx(desc):
        for frame in t.getall("TXXX"):
            if frame.desc == desc:
                return str(frame.text[0])
        return ""

    comments = [c for c in t.getall("COMM") if c.desc == ""]
    popm = t.getall("POPM")
    ufid = [u for u in t.getall("UFID") if u.owner == MB]
    return {
        "title": g("TIT2"), "artist": [str(x) for x in t["TPE1"].text] if "TPE1" in t else [],
        "albumartist": g("TPE2"), "album": g("TALB"),
        "genre": [str(x) for x in t["TCON"].genres] if "TCON" in t else [],
        "date": year(g("TDRC")), "originaldate": year(g("TDOR") or g("TORY")),
        "track": g("TRCK"), "disc": g("TPOS"),
        "comment": str(comments[0].text[0]) if comments else "", "composer": g("TCOM"),
        "grouping": g("TIT1"), "label": g("TPUB"), "isrc": g("TSRC"), "copyright": g("TCOP"),
        "compilation": g("TCMP"), "albumartistsort": g("TSO2"), "artistsort": g("TSOP"),
        "albumsort": g("TSOA"), "titlesort": g("TSOT"), "bpm": g("TBPM"),
        "mb_albumartistid": txxx("MusicBrainz Album Artist Id"),
        "mb_releasegroupid": txxx("MusicBrainz Release Group Id"),
        "mb_albumid": txxx("MusicBrainz Album Id"),
        "mb_trackid": ufid[0].data.decode() if ufid else "",
        "acoustid": txxx("Acoustid Id"), "rating": stars(popm[0].rating, 255) if popm else 0,
        "custom": txxx(CUSTOM),
        "pictures": ["%d:%s" % (p.type, digest(p.data)) for p in t.getall("APIC")],
        # Noise other readers show beside the real fields.
        "noise": sorted(k for k in t.keys()
                        if k in ("TXXX:Comment", "TXXX:AlbumArtist") or
                        k.startswith("TXXX:#Zelvic") or k.startswith("COMM:Q9_") or
                        # mutagen shows an ID3v1 comment as a frame of its own.
                        (k.startswith("COMM:") and
                         k.split(":")[1] not in ("", "iTunNORM", "ID3v1 Comment"))),
    }


def read_vorbis(path):
    import base64
    import mutagen
    from mutagen.flac import Picture
    t = mutagen.File(path)

    def g(key):
        return "; ".join(t[key]) if key in t else ""

    if path.endswith(".flac"):
        pictures = list(t.pictures)
    else:
        pictures = [Picture(base64.b64decode(v)) for v in t.get("METADATA_BLOCK_PICTURE", [])]
    rating = stars(g("FMPS_RATING"), 1) if "FMPS_RATING" in t else stars(g("RATING"), 5)
    return {
        "title": g("TITLE"), "artist": list(t.get("ARTIST", [])),
        "albumartist": g("ALBUMARTIST"), "album": g("ALBUM"), "genre": list(t.get("GENRE", [])),
        "date": year(g("DATE")), "originaldate": year(g("ORIGINALDATE")),
        "track": pair(split_pair(g("TRACKNUMBER"))[0],
                      g("TRACKTOTAL") or split_pair(g("TRACKNUMBER"))[1]),
        "disc": pair(split_pair(g("DISCNUMBER"))[0],
                     g("DISCTOTAL") or split_pair(g("DISCNUMBER"))[1]),
        "comment": g("COMMENT"), "composer": g("COMPOSER"), "grouping": g("GROUPING"),
        "label": g("LABEL"), "isrc": g("ISRC"), "copyright": g("COPYRIGHT"),
        "compilation": g("COMPILATION"), "albumartistsort": g("ALBUMARTISTSORT"),
        "artistsort": g("ARTISTSORT"), "albumsort": g("ALBUMSORT"), "titlesort": g("TITLESORT"),
        "bpm": g("BPM"), "mb_albumartistid": g("MUSICBRAINZ_ALBUMARTISTID"),
        "mb_releasegroupid": g("MUSICBRAINZ_RELEASEGROUPID"),
        "mb_albumid": g("MUSICBRAINZ_ALBUMID"), "mb_trackid": g("MUSICBRAINZ_TRACKID"),
        "acoustid": g("ACOUSTID_ID"), "rating": rating, "custom": g(CUSTOM),
        "pictures": ["%d:%s" % (p.type, digest(p.data)) for p in pictures],
        "noise": sorted(k.upper() for k in t.keys() if k.upper().startswith("Q9_")),
    }


def read_mp4(path):
    from mutagen.mp4 import MP4
    t = MP4(path)
    ff = "----:com.apple.iTunes:"

    def g(key):
        return "; ".join(str(x) for x in t[key]) if key in t else ""

    def free(name):
        return "; ".join(bytes(x).decode() for x in t[ff + name]) if ff + name in t else ""

    trkn = t["trkn"][0] if "trkn" in t else ("", "")
    disk = t["disk"][0] if "disk" in t else ("", "")
    covers = list(t.get("covr", []))
    return {
        "title": g("\xa9nam"), "artist": [str(x) for x in t.get("\xa9ART", [])],
        "albumartist": g("aART"), "album": g("\xa9alb"),
        "genre": [str(x) for x in t.get("\xa9gen", [])], "date": year(g("\xa9day")),
        "originaldate": year(free("ORIGINALDATE")), "track": pair(*trkn), "disc": pair(*disk),
        "comment": g("\xa9cmt"), "composer": g("\xa9wrt"), "grouping": g("\xa9grp"),
        "label": free("LABEL"), "isrc": free("ISRC"), "copyright": g("cprt"),
        "compilation": "1" if t.get("cpil") else "", "albumartistsort": g("soaa"),
        "artistsort": g("soar"), "albumsort": g("soal"), "titlesort": g("sonm"),
        "bpm": g("tmpo"), "mb_albumartistid": free("MusicBrainz Album Artist Id"),
        "mb_releasegroupid": free("MusicBrainz Release Group Id"),
        "mb_albumid": free("MusicBrainz Album Id"), "mb_trackid": free("MusicBrainz Track Id"),
        "acoustid": free("Acoustid Id"), "rating": stars(g("rate"), 100), "custom": free(CUSTOM),
        "pictures": ["%s:%s" % ("3" if i == 0 else "0", digest(c)) for i, c in enumerate(covers)],
        "noise": sorted(k for k in t.keys() if k in ("tmpo", "\xa9cpy", "q9ra", "rati") and
                        not (k == "tmpo" and t[k][0] > 0)),
    }


def read_ape(path):
    import mutagen.apev2
    t = mutagen.apev2.APEv2(path)

    def g(key):
        return "; ".join(t[key]) if key in t and t[key].kind == mutagen.apev2.TEXT else ""

    pictures = []
    for key, value in t.items():
        if value.kind == mutagen.apev2.BINARY and key.lower().startswith("cover art"):
            kind = 3 if key.lower() == "cover art (front)" else 4 if \
                key.lower() == "cover art (back)" else 0
            pictures.append("%d:%s" % (kind, digest(value.value.split(b"\0", 1)[1])))
    return {
        "title": g("Title"), "artist": list(t["Artist"]) if "Artist" in t else [],
        "albumartist": g("Album Artist"), "album": g("Album"),
        "genre": list(t["Genre"]) if "Genre" in t else [], "date": year(g("Year")),
        "originaldate": year(g("OriginalDate")), "track": g("Track"), "disc": g("Disc"),
        "comment": g("Comment"), "composer": g("Composer"), "grouping": g("Grouping"),
        "label": g("Label"), "isrc": g("ISRC"), "copyright": g("Copyright"),
        "compilation": g("Compilation"), "albumartistsort": g("AlbumArtistSort"),
        "artistsort": g("ArtistSort"), "albumsort": g("AlbumSort"), "titlesort": g("TitleSort"),
        "bpm": g("BPM"), "mb_albumartistid": g("MUSICBRAINZ_ALBUMARTISTID"),
        "mb_releasegroupid": g("MUSICBRAINZ_RELEASEGROUPID"),
        "mb_albumid": g("MUSICBRAINZ_ALBUMID"), "mb_trackid": g("MUSICBRAINZ_TRACKID"),
        "acoustid": g("ACOUSTID_ID"), "rating": stars(g("Rating"), 5), "custom": g(CUSTOM),
        "pictures": pictures,
        "noise": sorted(k for k in t.keys() if k.upper().startswith("Q9_") or
                        (k in ("Obscure", "ReleaseType", "Quality") and g(k) == "0")),
    }


def read_asf(path):
    from mutagen.asf import ASF
    t = ASF(path)

    def values(key):
        # FFmpeg writes the author both in the content description and as an
        # attribute: one value twice is one value.
        out = []
        for x in t.get(key, []):
            if str(x) not in out:
                out.append(str(x))
        return out

    def g(key):
        return "; ".join(values(key))

    shared = {1: 1, 25: 2, 50: 3, 75: 4, 99: 5}
    rating = shared.get(int(str(t["WM/SharedUserRating"][0])), 0) \
        if "WM/SharedUserRating" in t else 0
    pictures = []
    for p in t.get("WM/Picture", []):
        data = bytes(p.value)
        kind = data[0]
        pos = 5
        for _ in range(2):  # MIME type and description, UTF-16 with a NUL
            while data[pos:pos + 2] != b"\0\0":
                pos += 2
            pos += 2
        pictures.append("%d:%s" % (kind, digest(data[pos:])))
    return {
        "title": g("Title"), "artist": values("Author"),
        "albumartist": g("WM/AlbumArtist"), "album": g("WM/AlbumTitle"),
        "genre": values("WM/Genre"), "date": year(g("WM/Year")),
        "originaldate": year(g("WM/OriginalReleaseYear")), "track": g("WM/TrackNumber"),
        "disc": g("WM/PartOfSet"), "comment": g("Description"), "composer": g("WM/Composer"),
        "grouping": g("WM/ContentGroupDescription"), "label": g("WM/Publisher"),
        "isrc": g("WM/ISRC"), "copyright": g("Copyright"),
        "compilation": "1" if g("WM/IsCompilation") in ("1", "True", "true") else "",
        "albumartistsort": g("WM/AlbumArtistSortOrder"), "artistsort": g("WM/ArtistSortOrder"),
        "albumsort": g("WM/AlbumSortOrder"), "titlesort": g("WM/TitleSortOrder"),
        "bpm": g("WM/BeatsPerMinute"),
        "mb_albumartistid": g("MusicBrainz/Album Artist Id"),
        "mb_releasegroupid": g("MusicBrainz/Release Group Id"),
        "mb_albumid": g("MusicBrainz/Album Id"), "mb_trackid": g("MusicBrainz/Track Id"),
        "acoustid": g("Acoustid/Id"), "rating": rating, "custom": g(CUSTOM),
        "pictures": pictures,
        "noise": sorted(k for k in t.keys() if k.startswith("Q9/")),
    }


def read(path):
    ext = path.rsplit(".", 1)[-1].lower()
    readers = {"mp3": read_id3, "flac": read_vorbis, "ogg": read_vorbis, "m4a": read_mp4,
               "mp4": read_mp4, "wv": read_ape, "mpc": read_ape, "wma": read_asf}
    if ext not in readers:
        sys.exit("no reader for " + path)
    d = readers[ext](path)
    d["track"], d["disc"] = pair(*split_pair(d["track"])), pair(*split_pair(d["disc"]))
    # The cover every reader shows first: the front one (MP4 has no types: the first).
    fronts = [p for p in d["pictures"] if p.startswith("3:")]
    d["front"] = fronts[0].split(":")[1] if fronts else ""
    d["pictures"] = [p.split(":")[1] for p in d["pictures"]]
    return d


def main():
    if sys.argv[1] == "write":
        writer, path = sys.argv[2], sys.argv[3]
        if writer == "mutagen":
            write_mutagen(path)
        elif writer == "kid3":
            write_kid3(path)
        elif writer == "eyed3":
            write_eyed3(path)
        elif writer.startswith("ffmpeg-"):
            write_ffmpeg(writer[len("ffmpeg-"):], path)
        else:
            sys.exit("unknown writer " + writer)
    else:
        print(json.dumps(read(sys.argv[2]), sort_keys=True, ensure_ascii=False))


main()
