"""Seeds of fuzz_WAVFileFuzz: make_seeds_WAVFileFuzz.py OUTDIR
A short WAV with LIST INFO made by FFmpeg, and hand-made variants of its chunks."""
import os
import struct
import subprocess
import sys
import tempfile

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
path = os.path.join(tempfile.mkdtemp(), "a.wav")
subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=0.02", "-ar", "8000",
                "-metadata", "title=T\u00eftle", "-metadata", "artist=Artist", "-metadata",
                "date=2004", "-metadata", "track=5", path], check=True)
ffmpeg = open(path, "rb").read()


def chunk(cid, data, pad=True):
    return cid + struct.pack("<I", len(data)) + data + (b"\0" if pad and len(data) % 2 else b"")


def info(fields):
    return chunk(b"LIST", b"INFO" + b"".join(chunk(k, v + b"\0") for k, v in fields))


def riff(body, size=None):
    return b"RIFF" + struct.pack("<I", len(body) + 4 if size is None else size) + b"WAVE" + body


fmt = chunk(b"fmt ", struct.pack("<HHIIHH", 1, 1, 8000, 16000, 2, 16))
data = chunk(b"data", bytes(range(256)) * 2)
seeds = [
    ffmpeg,
    riff(fmt + data),
    riff(fmt + info([(b"INAM", b"One"), (b"TRKN", b"5/12")]) + data + info([(b"IART", b"Caf\xe9")])),
    riff(fmt + chunk(b"odd ", b"abc") + info([(b"ICMT", b"x")]) + data),
    riff(data + fmt),
    riff(fmt + info([(b"INAM", b"x")]) + b"data" + struct.pack("<I", 0xFFFFFFFF) + bytes(100)),
    riff(fmt + data, 0xFFFFFFF0),
    riff(fmt + data) + b"TAG trailing",
]
for i, s in enumerate(seeds):
    with open(os.path.join(out, "seed-%d" % i), "wb") as o:
        o.write(s)
