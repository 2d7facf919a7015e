"""Tags sources and reads converted files back, independently of the program.

  transfer_tool.py tag FILE [id3v23|id3v24]   writes the typical set in the file's native tag
  transfer_tool.py dump FILE                   the typical set as read back, as JSON
  transfer_tool.py lines FILE|-                the same as "name=value" lines, line breaks as
                                               "\\n" ("-": the set as written)

The typical set: title, artist, album, album artist, track n/N, disc n/N, date,
genre, composer, comment, lyrics of two lines, a front cover, the track's
ReplayGain values, one custom field and a MusicBrainz recording id. mutagen
reads and writes every format but WAV, whose LIST INFO chunk is handled here.
"""
import base64
import hashlib
import json
import struct
import sys

SET = {
    "title": "Title \u00e9",
    "artist": "Artist \u0411",
    "album": "Album",
    "albumartist": "Album Artist",
    "track": "3/12",
    "disc": "1/2",
    "date": "2019",
    "genre": "Jazz",
    "composer": "Composer",
    "comment": "A comment",
    "lyrics": "Line one\nLine two",
    "rg_gain": "-6.50 dB",
    "rg_peak": "0.987654",
    "custom": "Custom one",
    "mbid": "0f3c7a2e-1111-4222-8333-944455556666",
}
COVER = b"\x89PNG\r\n\x1a\n" + bytes((i * 7 + 3) % 256 for i in range(2000))
MB = "http://musicbrainz.org"


def cover_digest(data):
    return hashlib.sha1(data).hexdigest()[:12] if data else ""


def flac_picture():
    from mutagen.flac import Picture
    p = Picture()
    p.type = 3
    p.mime = "image/png"
    p.desc = "Front"
    p.data = COVER
    return p


# --- tagging ---

def tag_id3(path, version):
    from mutagen.id3 import (APIC, COMM, ID3, TALB, TCOM, TCON, TDRC, TIT2, TPE1, TPE2, TPOS,
                             TRCK, TXXX, UFID, USLT)
    t = ID3()
    t.add(TIT2(encoding=3, text=SET["title"]))
    t.add(TPE1(encoding=3, text=SET["artist"]))
    t.add(TALB(encoding=3, text=SET["album"]))
    t.add(TPE2(encoding=3, text=SET["albumartist"]))
    t.add(TRCK(encoding=3, text=SET["track"]))
    t.add(TPOS(encoding=3, text=SET["disc"]))
    t.add(TDRC(encoding=3, text=SET["date"]))
    t.add(TCON(encoding=3, text=SET["genre"]))
    t.add(TCOM(encoding=3, text=SET["composer"]))
    t.add(COMM(encoding=3, lang="eng", desc="", text=SET["comment"]))
    t.add(USLT(encoding=3, lang="eng", desc="", text=SET["lyrics"]))
    t.add(APIC(encoding=3, mime="image/png", type=3, desc="Front", data=COVER))
    t.add(TXXX(encoding=3, desc="replaygain_track_gain", text=SET["rg_gain"]))
    t.add(TXXX(encoding=3, desc="replaygain_track_peak", text=SET["rg_peak"]))
    t.add(TXXX(encoding=3, desc="#Zelvic Custom Field 1", text=SET["custom"]))
    t.add(UFID(owner=MB, data=SET["mbid"].encode()))
    t.save(path, v2_version=3 if version == "id3v23" else 4)


def vorbis_fields():
    n, total = SET["track"].split("/")
    d, dtotal = SET["disc"].split("/")
    return {"TITLE": SET["title"], "ARTIST": SET["artist"], "ALBUM": SET["album"],
            "ALBUMARTIST": SET["albumartist"], "TRACKNUMBER": n, "TRACKTOTAL": total,
            "DISCNUMBER": d, "DISCTOTAL": dtotal, "DATE": SET["date"], "GENRE": SET["genre"],
            "COMPOSER": SET["composer"], "COMMENT": SET["comment"], "LYRICS": SET["lyrics"],
            "REPLAYGAIN_TRACK_GAIN": SET["rg_gain"], "REPLAYGAIN_TRACK_PEAK": SET["rg_peak"],
            "CUSTOM_1": SET["custom"], "MUSICBRAINZ_TRACKID": SET["mbid"]}


def tag_flac(path):
    from mutagen.flac import FLAC
    f = FLAC(path)
    for k, v in vorbis_fields().items():
        f[k] = v
    f.add_picture(flac_picture())
    f.save()


def tag_ogg(path):
    from mutagen.oggvorbis import OggVorbis
    f = OggVorbis(path)
    for k, v in vorbis_fields().items():
        f[k] = v
    f["METADATA_BLOCK_PICTURE"] = base64.b64encode(flac_picture().write()).decode()
    f.save()


def tag_mp4(path):
    from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm
    f = MP4(path)
    n, total = SET["track"].split("/")
    d, dtotal = SET["disc"].split("/")
    f["\xa9nam"] = SET["title"]
    f["\xa9ART"] = SET["artist"]
    f["\xa9alb"] = SET["album"]
    f["aART"] = SET["albumartist"]
    f["trkn"] = [(int(n), int(total))]
    f["disk"] = [(int(d), int(dtotal))]
    f["\xa9day"] = SET["date"]
    f["\xa9gen"] = SET["genre"]
    f["\xa9wrt"] = SET["composer"]
    f["\xa9cmt"] = SET["comment"]
    f["\xa9lyr"] = SET["lyrics"]
    f["covr"] = [MP4Cover(COVER, imageformat=MP4Cover.FORMAT_PNG)]
    ff = "----:com.apple.iTunes:"
    f[ff + "replaygain_track_gain"] = [MP4FreeForm(SET["rg_gain"].encode())]
    f[ff + "replaygain_track_peak"] = [MP4FreeForm(SET["rg_peak"].encode())]
    f[ff + "MusicBrainz Track Id"] = [MP4FreeForm(SET["mbid"].encode())]
    f.save()


def tag_asf(path):
    from mutagen.asf import ASF, ASFByteArrayAttribute
    f = ASF(path)
    f["Title"] = SET["title"]
    f["Author"] = SET["artist"]
    f["WM/AlbumTitle"] = SET["album"]
    f["WM/AlbumArtist"] = SET["albumartist"]
    f["WM/TrackNumber"] = SET["track"]
    f["WM/PartOfSet"] = SET["disc"]
    f["WM/Year"] = SET["date"]
    f["WM/Genre"] = SET["genre"]
    f["WM/Composer"] = SET["composer"]
    f["Description"] = SET["comment"]
    f["WM/Lyrics"] = SET["lyrics"]
    f["replaygain_track_gain"] = SET["rg_gain"]
    f["replaygain_track_peak"] = SET["rg_peak"]
    f["Q9/Custom1"] = SET["custom"]
    f["MusicBrainz/Track Id"] = SET["mbid"]
    mime = "image/png".encode("utf-16-le") + b"\0\0"
    desc = "Front".encode("utf-16-le") + b"\0\0"
    f["WM/Picture"] = [ASFByteArrayAttribute(
        struct.pack("<bi", 3, len(COVER)) + mime + desc + COVER)]
    f.save()


def tag_ape(path):
    from mutagen.apev2 import APEv2, APEValue, BINARY
    t = APEv2()
    for k, v in (("Title", "title"), ("Artist", "artist"), ("Album", "album"),
                 ("Album Artist", "albumartist"), ("Track", "track"), ("Disc", "disc"),
                 ("Year", "date"), ("Genre", "genre"), ("Composer", "composer"),
                 ("Comment", "comment"), ("Lyrics", "lyrics"),
                 ("REPLAYGAIN_TRACK_GAIN", "rg_gain"), ("REPLAYGAIN_TRACK_PEAK", "rg_peak"),
                 ("Custom1", "custom"), ("MUSICBRAINZ_TRACKID", "mbid")):
        t[k] = SET[v]
    t["Cover Art (Front)"] = APEValue(b"cover.png\0" + COVER, BINARY)
    t.save(path)


def riff_chunks(data):
    pos = 12
    while pos + 8 <= len(data):
        cid = data[pos:pos + 4]
        size = struct.unpack("<I", data[pos + 4:pos + 8])[0]
        yield cid, pos, data[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)


WAV_KEYS = {"INAM": "title", "IART": "artist", "IPRD": "album", "IAAR": "albumartist",
            "TRKN": "track", "DISC": "disc", "RECY": "date", "IGNR": "genre", "IMUS": "composer",
            "ICMT": "comment", "LYRI": "lyrics", "QCF1": "custom"}


def tag_wav(path):
    data = open(path, "rb").read()
    body = b"INFO"
    for cid, name in WAV_KEYS.items():
        v = SET[name].encode() + b"\0"
        body += cid.encode() + struct.pack("<I", len(v)) + v + (b"\0" if len(v) & 1 else b"")
    kept = b"".join(data[p:p + 8 + len(c) + (len(c) & 1)] for cid, p, c in riff_chunks(data)
                    if cid != b"LIST")
    riff = b"WAVE" + kept + b"LIST" + struct.pack("<I", len(body)) + body
    open(path, "wb").write(b"RIFF" + struct.pack("<I", len(riff)) + riff)


# --- reading back ---

def first(v):
    if v is None:
        return ""
    if isinstance(v, list):
        v = v[0] if v else ""
    return str(v)


def pair(n, total):
    n, total = str(n or "").strip(), str(total or "").strip()
    if total and total != "0":
        return n + "/" + total
    return n


def dump_id3(path, t=None):
    from mutagen.id3 import ID3
    t = t if t is not None else ID3(path)
    txxx = {f.desc.lower(): str(f.text[0]) for f in t.getall("TXXX")}
    comm = [str(f.text[0]) for f in t.getall("COMM") if f.desc == ""]
    uslt = t.getall("USLT")
    apic = t.getall("APIC")
    ufid = [f.data.decode() for f in t.getall("UFID") if f.owner == MB]
    return {"title": first(t.get("TIT2")), "artist": first(t.get("TPE1")),
            "album": first(t.get("TALB")),
            "albumartist": first(t.get("TPE2")),
            "track": first(t.get("TRCK")), "disc": first(t.get("TPOS")),
            "date": first(t.get("TDRC")), "genre": first(t.get("TCON")),
            "composer": first(t.get("TCOM")),
            "comment": comm[0] if comm else "",
            "lyrics": uslt[0].text if uslt else "",
            "cover": cover_digest(apic[0].data) if apic else "",
            "rg_gain": txxx.get("replaygain_track_gain", ""),
            "rg_peak": txxx.get("replaygain_track_peak", ""),
            "custom": txxx.get("#zelvic custom field 1", ""), "mbid": ufid[0] if ufid else ""}


def dump_vorbis(f, pictures):
    g = lambda k: first(f.get(k))
    return {"title": g("title"), "artist": g("artist"), "album": g("album"),
            "albumartist": g("albumartist") or g("album artist"),
            "track": pair(g("tracknumber").split("/")[0],
                          g("tracktotal") or (g("tracknumber").split("/") + [""])[1]),
            "disc": pair(g("discnumber").split("/")[0],
                         g("disctotal") or (g("discnumber").split("/") + [""])[1]),
            "date": g("date"), "genre": g("genre"), "composer": g("composer"),
            "comment": g("comment"), "lyrics": g("lyrics"),
            "cover": cover_digest(pictures[0].data) if pictures else "",
            "rg_gain": g("replaygain_track_gain"), "rg_peak": g("replaygain_track_peak"),
            "custom": g("custom_1"), "mbid": g("musicbrainz_trackid")}


def dump_mp4(path):
    from mutagen.mp4 import MP4
    f = MP4(path)
    t = f.tags or {}
    g = lambda k: first(t.get(k))
    ff = lambda k: bytes(t.get("----:com.apple.iTunes:" + k, [b""])[0]).decode()
    trkn = t.get("trkn", [(0, 0)])[0]
    disk = t.get("disk", [(0, 0)])[0]
    covr = t.get("covr", [])
    return {"title": g("\xa9nam"), "artist": g("\xa9ART"), "album": g("\xa9alb"),
            "albumartist": g("aART"), "track": pair(trkn[0] or "", trkn[1]),
            "disc": pair(disk[0] or "", disk[1]), "date": g("\xa9day"), "genre": g("\xa9gen"),
            "composer": g("\xa9wrt"), "comment": g("\xa9cmt"), "lyrics": g("\xa9lyr"),
            "cover": cover_digest(bytes(covr[0])) if covr else "",
            "rg_gain": ff("replaygain_track_gain"), "rg_peak": ff("replaygain_track_peak"),
            "custom": g("qcf1"), "mbid": ff("MusicBrainz Track Id")}


def dump_asf(path):
    from mutagen.asf import ASF
    f = ASF(path)
    g = lambda k: first(f.get(k))
    pic = f.get("WM/Picture", [])
    cover = ""
    if pic:
        raw = pic[0].value
        size = struct.unpack("<i", raw[1:5])[0]
        cover = cover_digest(raw[len(raw) - size:])
    return {"title": g("Title"), "artist": g("Author"), "album": g("WM/AlbumTitle"),
            "albumartist": g("WM/AlbumArtist"), "track": g("WM/TrackNumber"),
            "disc": g("WM/PartOfSet"), "date": g("WM/Year"), "genre": g("WM/Genre"),
            "composer": g("WM/Composer"), "comment": g("Description"), "lyrics": g("WM/Lyrics"),
            "cover": cover, "rg_gain": g("replaygain_track_gain"),
            "rg_peak": g("replaygain_track_peak"), "custom": g("Q9/Custom1"),
            "mbid": g("MusicBrainz/Track Id")}


def dump_ape(path):
    from mutagen.apev2 import APEv2, error
    try:
        t = APEv2(path)
    except error:
        t = {}
    low = {k.lower(): v for k, v in t.items()}
    g = lambda k: str(low[k]) if k in low else ""
    cover = ""
    if "cover art (front)" in low:
        raw = low["cover art (front)"].value
        cover = cover_digest(raw[raw.index(b"\0") + 1:])
    return {"title": g("title"), "artist": g("artist"), "album": g("album"),
            "albumartist": g("albumartist") or g("album artist"), "track": g("track"),
            "disc": g("cd") or g("disc"), "date": g("year"), "genre": g("genre"),
            "composer": g("composer"), "comment": g("comment"), "lyrics": g("lyrics"),
            "cover": cover, "rg_gain": g("replaygain_track_gain"),
            "rg_peak": g("replaygain_track_peak"), "custom": g("custom1"),
            "mbid": g("musicbrainz_trackid")}


def dump_wav(path):
    data = open(path, "rb").read()
    out = {k: "" for k in SET}
    out["cover"] = ""
    for cid, _, body in riff_chunks(data):
        if cid != b"LIST" or body[:4] != b"INFO":
            continue
        pos = 4
        while pos + 8 <= len(body):
            sub = body[pos:pos + 4].decode("latin-1")
            size = struct.unpack("<I", body[pos + 4:pos + 8])[0]
            value = body[pos + 8:pos + 8 + size].split(b"\0")[0].decode("utf-8", "replace")
            if sub in WAV_KEYS:
                out[WAV_KEYS[sub]] = value
            pos += 8 + size + (size & 1)
    # What LIST INFO cannot hold comes in an ID3 chunk, read as mutagen reads it.
    from mutagen.wave import WAVE
    tags = WAVE(path).tags
    if tags is not None:
        for k, v in dump_id3(path, tags).items():
            if v:
                out[k] = v
    return out


def dump(path):
    ext = path.rsplit(".", 1)[-1].lower()
    if ext == "mp3":
        return dump_id3(path)
    if ext == "flac":
        from mutagen.flac import FLAC
        f = FLAC(path)
        return dump_vorbis(f, f.pictures)
    if ext == "ogg":
        from mutagen.flac import Picture
        from mutagen.oggvorbis import OggVorbis
        f = OggVorbis(path)
        pics = [Picture(base64.b64decode(v)) for v in f.get("metadata_block_picture", [])]
        return dump_vorbis(f, pics)
    if ext in ("m4a", "mp4"):
        return dump_mp4(path)
    if ext == "wma":
        return dump_asf(path)
    if ext == "wav":
        return dump_wav(path)
    return dump_ape(path)


def main():
    cmd, path = sys.argv[1], sys.argv[2]
    if cmd == "tag":
        ext = path.rsplit(".", 1)[-1].lower()
        if ext == "mp3":
            tag_id3(path, sys.argv[3] if len(sys.argv) > 3 else "id3v24")
        elif ext == "flac":
            tag_flac(path)
        elif ext == "ogg":
            tag_ogg(path)
        elif ext in ("m4a", "mp4"):
            tag_mp4(path)
        elif ext == "wma":
            tag_asf(path)
        elif ext == "wav":
            tag_wav(path)
        else:
            tag_ape(path)
    elif cmd == "lines":
        if path == "-":
            values = dict(SET)
            values["cover"] = cover_digest(COVER)
        else:
            values = dump(path)
        for k in sorted(values):
            v = values[k].replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n")
            sys.stdout.write(k + "=" + v + "\n")
    else:
        print(json.dumps(dump(path), sort_keys=True, ensure_ascii=False))


if __name__ == "__main__":
    main()
