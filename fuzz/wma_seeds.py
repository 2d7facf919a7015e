"""Seeds shared by the WMA fuzzers: short WMA files made by ffmpeg, tagged by mutagen with
every data type, several values of a name, a picture, a stream and a language attribute.
The header fuzzer gets the header object alone; the file fuzzer the header and the start of
the data."""
import os
import struct
import subprocess
import tempfile

from mutagen.asf import (ASF, ASFBoolAttribute, ASFByteArrayAttribute, ASFDWordAttribute,
                         ASFGUIDAttribute, ASFQWordAttribute, ASFUnicodeAttribute,
                         ASFWordAttribute)


def tag(path, rich):
    f = ASF(path)
    u = ASFUnicodeAttribute
    f["Title"] = [u("\u6771\u4eac \U0001F3B5")]
    f["Author"] = [u("A"), u("B")]
    f["WM/Genre"] = [u("Rock"), u("Pop")]
    f["WM/TrackNumber"] = [ASFDWordAttribute(7)]
    f["WM/PartOfSet"] = [u("1/2")]
    f["WM/SharedUserRating"] = [ASFDWordAttribute(50)]
    f["MM/BPM"] = [u("128.50")]
    if rich:
        pic = struct.pack("<BI", 3, 40) + "image/jpeg\0".encode("utf-16-le") + \
            "Front\0".encode("utf-16-le") + bytes(40)
        f["WM/Picture"] = [ASFByteArrayAttribute(pic)]
        f["WM/Text"] = [ASFByteArrayAttribute("d\0".encode("utf-16-le") + "t\0".encode("utf-16-le"))]
        f["IsVBR"] = [ASFBoolAttribute(True)]
        f["Is_Protected"] = [ASFBoolAttribute(False)]
        f["Q"] = [ASFQWordAttribute(2 ** 40)]
        f["W"] = [ASFWordAttribute(9)]
        f["G"] = [ASFGUIDAttribute(bytes(range(16)))]
        f["S"] = [ASFUnicodeAttribute("stream", stream=1)]
        f["L"] = [ASFUnicodeAttribute("language", language=1)]
        f["Q9/IPL"] = [u("a\0b")]
    f.save(padding=lambda info: 16)


def main(out, whole):
    os.makedirs(out, exist_ok=True)
    tmp = tempfile.mkdtemp()
    for i, (rate, channels, rich) in enumerate([(44100, 2, True), (22050, 1, False),
                                                (48000, 2, True), (8000, 1, False)]):
        path = os.path.join(tmp, "s%d.wma" % i)
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                        "sine=duration=0.3:sample_rate=%d" % rate, "-ac", str(channels),
                        "-c:a", "wmav2", path], check=True)
        if i:
            tag(path, rich)
        data = open(path, "rb").read()
        header = struct.unpack("<Q", data[16:24])[0]
        data = data[:header + 600] if whole else data[:header]
        with open(os.path.join(out, "seed-%d" % i), "wb") as f:
            f.write(data)
