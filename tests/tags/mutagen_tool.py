"""Writes and dumps ID3v2 tags with mutagen, the independent tagger of the tag tests.

  mutagen_tool.py write FILE VERSION ENCODING [unsync]   rich tag (VERSION 3|4, ENCODING 0|1|3)
  mutagen_tool.py multi FILE ENCODING                       version 2.4 text frames of several values
  mutagen_tool.py dump FILE                                 every frame as JSON on stdout
"""
import json
import sys

from mutagen.id3 import (APIC, COMM, ID3, PCNT, POPM, TALB, TBPM, TCOM, TCON, TDRC, TIT2, TIT3,
                         TPE1, TPE2, TPOS, TRCK, TXXX, UFID, USLT, WOAR, WXXX, PRIV, TMOO, TSOP,
                         Encoding)


def picture(seed, size):
    body = bytes((seed * 31 + i * 7) % 256 for i in range(size))
    return b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" + body


def texts(encoding):
    if encoding == 0:  # Latin-1 only
        return {"title": "Caf\u00e9 Ol\u00e9", "artist": "Bj\u00f6rk", "album": "D\u00e9j\u00e0 vu",
                "comment": "Tr\u00e8s bien", "lyrics": "Line one\r\nLine \u00e9 two"}
    return {"title": "\u6771\u4eac Caf\u00e9 \U0001F3B5", "artist": "\u0411\u044c\u043e\u0440\u043a",
            "album": "\u03b1\u03b2\u03b3 Album", "comment": "\u00dcber \u2603",
            "lyrics": "\u7b2c\u4e00\u884c\r\nSecond line"}


def write(path, version, encoding, unsync):
    t = texts(encoding)
    tag = ID3()
    e = Encoding(encoding)
    tag.add(TIT2(encoding=e, text=t["title"]))
    tag.add(TPE1(encoding=e, text=t["artist"]))
    tag.add(TALB(encoding=e, text=t["album"]))
    tag.add(TIT3(encoding=e, text="Subtitle"))
    tag.add(TPE2(encoding=e, text="Band"))
    tag.add(TCOM(encoding=e, text="Composer"))
    tag.add(TCON(encoding=e, text="(17)Hard"))
    tag.add(TRCK(encoding=e, text="3/12"))
    tag.add(TPOS(encoding=e, text="1/2"))
    tag.add(TBPM(encoding=e, text="12000"))
    tag.add(TDRC(encoding=e, text="2004-07-15"))
    tag.add(TMOO(encoding=e, text="Calm"))
    tag.add(TSOP(encoding=e, text="Sort Artist"))
    tag.add(COMM(encoding=e, lang="eng", desc="", text=t["comment"]))
    tag.add(COMM(encoding=e, lang="eng", desc="Catalog Number", text="CAT-001"))
    tag.add(COMM(encoding=e, lang="deu", desc="Songs-DB_Custom2", text="Custom two"))
    tag.add(COMM(encoding=e, lang="eng", desc="MusicMatch_Bio", text="A long biography"))
    tag.add(TXXX(encoding=e, desc="AlbumArtist", text=t["artist"] + " & Co"))
    tag.add(TXXX(encoding=e, desc="MusicBrainz Album Id", text="abc-123"))
    tag.add(TXXX(encoding=e, desc="Comment", text=t["comment"]))
    tag.add(TXXX(encoding=e, desc="ReleaseType", text="2"))
    tag.add(USLT(encoding=e, lang="eng", desc="", text=t["lyrics"]))
    tag.add(USLT(encoding=e, lang="fra", desc="other", text="Autre"))
    tag.add(APIC(encoding=e, mime="image/jpeg", type=3, desc="Front", data=picture(1, 3000)))
    tag.add(APIC(encoding=e, mime="image/png", type=4, desc="Back",
                 data=b"\x89PNG\r\n\x1a\n" + picture(2, 500)))
    tag.add(POPM(email="Default", rating=196, count=7))
    tag.add(POPM(email="other@example.com", rating=51, count=2))
    tag.add(WOAR(url="http://artist.example.com/"))
    tag.add(WXXX(encoding=e, desc="shop", url="http://shop.example.com/"))
    tag.add(UFID(owner="http://musicbrainz.org", data=b"rec-id-42"))
    tag.add(PRIV(owner="example", data=b"\x00\x01\x02private"))
    if version == 3:
        tag.update_to_v23()
    tag.save(path, v2_version=version, padding=lambda info: 64)
    if unsync:
        unsynchronise_file(path)


def multi(path, encoding):
    e = Encoding(encoding)
    tag = ID3()
    tag.add(TIT2(encoding=e, text="One value"))
    tag.add(TCON(encoding=e, text=["Rock", "\u00c9lectronique"]))
    tag.add(TCOM(encoding=e, text=["Anna", "Bj\u00f6rn", "Cl\u00e9o"]))
    tag.add(TPE1(encoding=e, text=["First", "Second"]))
    tag.save(path, v2_version=4)


def unsync_bytes(data):
    out = bytearray()
    for i, b in enumerate(data):
        out.append(b)
        if b == 0xFF and (i + 1 == len(data) or data[i + 1] == 0 or data[i + 1] >= 0xE0):
            out.append(0)
    return bytes(out)


def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def unsynchronise_file(path):
    """Rewrites the tag at the start of path unsynchronised: the whole tag for 2.3, each frame
    (with its flag) for 2.4."""
    data = open(path, "rb").read()
    size = (data[6] << 21) | (data[7] << 14) | (data[8] << 7) | data[9]
    major = data[3]
    body, audio = data[10:10 + size], data[10 + size:]
    if major == 3:
        new_body = unsync_bytes(body)
    else:
        new_body, pos = b"", 0
        while pos + 10 <= len(body) and body[pos:pos + 4] != b"\0\0\0\0":
            fsize = (body[pos + 4] << 21) | (body[pos + 5] << 14) | (body[pos + 6] << 7) | body[pos + 7]
            frame = unsync_bytes(body[pos + 10:pos + 10 + fsize])
            flags = bytes([body[pos + 8], body[pos + 9] | 0x02])
            new_body += body[pos:pos + 4] + syncsafe(len(frame)) + flags + frame
            pos += 10 + fsize
    header = b"ID3" + bytes([major, 0, data[5] | 0x80]) + syncsafe(len(new_body))
    open(path, "wb").write(header + new_body + audio)


def dump(path):
    tag = ID3(path)
    out = {"version": list(tag.version), "frames": []}
    for frame in tag.values():
        d = {"id": frame.FrameID, "hash": frame.HashKey}
        for attr in ("text", "desc", "lang", "url", "email", "rating", "count", "owner", "mime",
                     "type", "data"):
            if hasattr(frame, attr):
                v = getattr(frame, attr)
                if isinstance(v, bytes):
                    v = v.hex()
                elif isinstance(v, list):
                    v = [str(x) for x in v]
                elif not isinstance(v, (int, str)):
                    v = str(v)
                d[attr] = v
        out["frames"].append(d)
    json.dump(out, sys.stdout, sort_keys=True)


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), len(sys.argv) > 5)
    elif sys.argv[1] == "multi":
        multi(sys.argv[2], int(sys.argv[3]))
    elif sys.argv[1] == "dump":
        dump(sys.argv[2])
