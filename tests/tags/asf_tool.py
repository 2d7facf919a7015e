"""Writes and dumps ASF attributes with mutagen, the independent tagger of the WMA tests.

  asf_tool.py write FILE       rich tag: every data type, several values under one name,
                               a 150 KB picture, a value beyond 64 KiB, stream and language
                               attributes, the names the property table reads
  asf_tool.py small FILE       a small tag of every data type, for the info references
  asf_tool.py textnumber FILE  WM/TrackNumber and WM/PartOfSet as text, WM/Year as a number
  asf_tool.py set FILE NAME TYPE VALUE...   replaces NAME by values of one type
                               (unicode, dword, qword, word, bool, guid(hex), bytes(hex))
  asf_tool.py dump FILE        every attribute in mutagen's order and the stream info as JSON
"""
import json
import struct
import sys
import zlib

from mutagen.asf import (ASF, ASFBoolAttribute, ASFByteArrayAttribute, ASFDWordAttribute,
                         ASFGUIDAttribute, ASFQWordAttribute, ASFUnicodeAttribute,
                         ASFWordAttribute)


def picture(seed, size):
    return b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" + bytes((seed * 31 + i * 7) % 256 for i in range(size))


def png(width):
    """A valid grey PNG, one pixel high."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"\0" + bytes(i % 256 for i in range(width))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, 1, 8, 0, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def wm_picture(kind, mime, desc, data):
    return ASFByteArrayAttribute(struct.pack("<BI", kind, len(data)) + (mime + "\0").encode("utf-16-le")
                                 + (desc + "\0").encode("utf-16-le") + data)


def wm_text(desc, text):
    return ASFByteArrayAttribute((desc + "\0").encode("utf-16-le") + (text + "\0").encode("utf-16-le"))


def write(path):
    f = ASF(path)
    u = ASFUnicodeAttribute
    f["Title"] = [u("\u6771\u4eac Caf\u00e9 \U0001F3B5")]
    f["Author"] = [u("First Artist"), u("\u0411\u044c\u043e\u0440\u043a")]
    f["Copyright"] = [u("(c) 2024")]
    f["Description"] = [u("A comment \u2603")]
    f["WM/AlbumTitle"] = [u("\u03b1\u03b2\u03b3 Album")]
    f["WM/Genre"] = [u("Rock"), u("\u00c9lectronique")]
    f["WM/Composer"] = [u("Anna"), u("Bj\u00f6rn")]
    f["WM/AlbumArtist"] = [u("Album Artist")]
    f["WM/TrackNumber"] = [ASFDWordAttribute(7)]
    f["WM/PartOfSet"] = [u("1/2")]
    f["WM/Year"] = [u("2004")]
    f["WM/SharedUserRating"] = [ASFDWordAttribute(50)]
    f["WM/BeatsPerMinute"] = [ASFDWordAttribute(120)]
    f["WM/Lyrics"] = [u("\u7b2c\u4e00\u884c\r\nSecond line")]
    f["WM/ISRC"] = [u("USRC17607839")]
    f["MusicBrainz/Album Id"] = [u("abc-123")]
    f["Q9/IPL"] = [u("producer\0Pat\0engineer\0Sam")]
    f["REPLAYGAIN_TRACK_GAIN"] = [u("-6.10 dB")]
    f["REPLAYGAIN_TRACK_PEAK"] = [u("0.988")]
    f["My Own Name"] = [u("custom value")]
    f["WM/Big"] = [u("\u00e9" * 40000)]  # 80 KB of UTF-16: beyond 64 KiB
    f["WM/Picture"] = [wm_picture(3, "image/jpeg", "Front \u00e9", picture(1, 150000)),
                       wm_picture(4, "image/png", "Back", png(3000))]
    f["WM/Text"] = [wm_text("Mood note", "calm")]
    f["IsVBR"] = [ASFBoolAttribute(False)]
    f["Is_Protected"] = [ASFBoolAttribute(False)]
    f["WM/EncodingTime"] = [ASFQWordAttribute(132000000000000000)]
    f["WM/Word"] = [ASFWordAttribute(513)]
    f["WM/MediaClassPrimaryID"] = [ASFGUIDAttribute(bytes(range(16)))]
    f["WM/Binary"] = [ASFByteArrayAttribute(b"\x00\x01\x02\x03")]
    f["WM/StreamOne"] = [ASFUnicodeAttribute("on stream one", stream=1)]
    f["WM/Language"] = [ASFUnicodeAttribute("de", language=1)]
    f.save()


def small(path):
    f = ASF(path)
    u = ASFUnicodeAttribute
    f["Title"] = [u("\u6771\u4eac Caf\u00e9 \U0001F3B5")]
    f["Author"] = [u("First"), u("Second")]
    f["WM/Genre"] = [u("Rock"), u("Pop")]
    f["WM/TrackNumber"] = [ASFDWordAttribute(7)]
    f["WM/Year"] = [u("2004-05-06")]
    f["WM/SharedUserRating"] = [ASFDWordAttribute(75)]
    f["REPLAYGAIN_TRACK_GAIN"] = [u("-6.10 dB")]
    f["WM/Picture"] = [wm_picture(3, "image/png", "Cover", png(200))]
    f["WM/Text"] = [wm_text("Mood note", "calm")]
    f["IsVBR"] = [ASFBoolAttribute(True)]
    f["WM/EncodingTime"] = [ASFQWordAttribute(132000000000000000)]
    f["WM/Word"] = [ASFWordAttribute(513)]
    f["WM/MediaClassPrimaryID"] = [ASFGUIDAttribute(bytes(range(16)))]
    f["WM/Binary"] = [ASFByteArrayAttribute(b"\x00\x01\x02\x03")]
    f["WM/StreamOne"] = [ASFUnicodeAttribute("on stream one", stream=1)]
    f.save(padding=lambda info: 0)


def textnumber(path):
    f = ASF(path)
    f["WM/TrackNumber"] = [ASFUnicodeAttribute("3/12")]
    f["WM/PartOfSet"] = [ASFDWordAttribute(2)]
    f["WM/Year"] = [ASFDWordAttribute(1999)]
    f["MM/BPM"] = [ASFUnicodeAttribute("128.50")]
    f["Q9/Rating"] = [ASFUnicodeAttribute("200")]
    f["WM/SharedUserRating"] = [ASFDWordAttribute(50)]
    f.save()


MAKERS = {
    "unicode": ASFUnicodeAttribute,
    "dword": lambda v: ASFDWordAttribute(int(v)),
    "qword": lambda v: ASFQWordAttribute(int(v)),
    "word": lambda v: ASFWordAttribute(int(v)),
    "bool": lambda v: ASFBoolAttribute(v == "1"),
    "guid": lambda v: ASFGUIDAttribute(bytes.fromhex(v)),
    "bytes": lambda v: ASFByteArrayAttribute(bytes.fromhex(v)),
}


def set_values(path, name, kind, values):
    f = ASF(path)
    f[name] = [MAKERS[kind](v) for v in values]
    f.save()


def value_json(v):
    if isinstance(v, bytes):
        return v.hex()
    if isinstance(v, bool):
        return int(v)
    return v


def dump(path):
    f = ASF(path)
    attributes = []
    for name, value in f.tags:
        attributes.append({"name": name, "type": type(value).__name__.replace("ASF", "").replace(
            "Attribute", ""), "value": value_json(value.value),
            "stream": value.stream or 0, "language": value.language or 0})
    info = {"length": f.info.length, "sample_rate": f.info.sample_rate,
            "channels": f.info.channels, "bitrate": f.info.bitrate,
            "codec_name": f.info.codec_name}
    json.dump({"attributes": attributes, "info": info}, sys.stdout, sort_keys=True, ensure_ascii=True)


if __name__ == "__main__":
    command, target = sys.argv[1], sys.argv[2]
    if command == "write":
        write(target)
    elif command == "small":
        small(target)
    elif command == "textnumber":
        textnumber(target)
    elif command == "set":
        set_values(target, sys.argv[3], sys.argv[4], sys.argv[5:])
    elif command == "dump":
        dump(target)
