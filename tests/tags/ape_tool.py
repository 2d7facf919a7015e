"""Writes and dumps APEv2 tags with mutagen, the independent tagger of the APEv2 tests.

  ape_tool.py write FILE        a rich tag (UTF-8, several values, pictures, replay gain, custom keys)
  ape_tool.py small FILE        title, track and replay gain
  ape_tool.py dump FILE         every item as JSON on stdout: key -> [kind, values or hex]
  ape_tool.py readonly FILE     sets the read-only flag in the header and footer of the tag at the end
"""
import json
import struct
import sys

from mutagen.apev2 import APEv2, APEValue, BINARY, EXTERNAL, TEXT


def jpeg(size):
    return b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" + bytes((i * 7) % 256 for i in range(size))


def png(size):
    return b"\x89PNG\r\n\x1a\n" + bytes((i * 13) % 256 for i in range(size))


def write(path):
    tag = APEv2()
    tag["Title"] = "\u6771\u4eac Caf\u00e9 \U0001F3B5"
    tag["Artist"] = ["First \u0411", "Second"]
    tag["Album"] = "\u03b1\u03b2\u03b3 Album"
    tag["Album Artist"] = "Various"
    tag["Track"] = "3/12"
    tag["Disc"] = "1/2"
    tag["Year"] = "2004-07-15"
    tag["Genre"] = ["Rock", "Pop"]
    tag["Comment"] = "A comment"
    tag["Lyrics"] = "Line one\r\nLine two"
    tag["Composer"] = "Composer"
    tag["BPM"] = "120.5"
    tag["REPLAYGAIN_TRACK_GAIN"] = "-7.03 dB"
    tag["REPLAYGAIN_TRACK_PEAK"] = "0.977"
    tag["REPLAYGAIN_ALBUM_GAIN"] = "-6.50 dB"
    tag["REPLAYGAIN_ALBUM_PEAK"] = "0.999"
    tag["Musicbrainz_Trackid"] = "rec-id-42"
    tag["MyCustomKey"] = "custom value"
    tag["Homepage"] = APEValue("http://example.com/", EXTERNAL)
    tag["Blob"] = APEValue(b"\x00\x01\x02binary\xff", BINARY)
    tag["Cover Art (Front)"] = APEValue(b"front.jpg\x00" + jpeg(5000), BINARY)
    tag["Cover Art (Back)"] = APEValue(b"back.png\x00" + png(700), BINARY)
    tag.save(path)


def small(path):
    tag = APEv2()
    tag["Title"] = "Small tag"
    tag["Track"] = "1/2"
    tag["REPLAYGAIN_TRACK_GAIN"] = "+1.50 dB"
    tag.save(path)


def dump(path):
    out = {}
    for key, value in APEv2(path).items():
        if value.kind == BINARY:
            out[key] = ["binary", value.value.hex()]
        elif value.kind == EXTERNAL:
            out[key] = ["external", [value.value]]
        else:
            out[key] = ["text", list(value)]
    json.dump(out, sys.stdout, sort_keys=True, ensure_ascii=False)


def readonly(path):
    data = bytearray(open(path, "rb").read())
    footer = len(data) - 32
    assert data[footer:footer + 8] == b"APETAGEX"
    size = struct.unpack("<I", data[footer + 12:footer + 16])[0]
    for at in (footer, footer + 32 - size - 32):
        flags = struct.unpack("<I", data[at + 20:at + 24])[0]
        data[at + 20:at + 24] = struct.pack("<I", flags | 1)
    open(path, "wb").write(bytes(data))


if __name__ == "__main__":
    {"write": write, "small": small, "dump": dump, "readonly": readonly}[sys.argv[1]](sys.argv[2])
