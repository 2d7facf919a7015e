"""Writes the seed corpus of fuzz_ID3v2TagFuzz: tags written by mutagen in every version and
encoding, and the hand-made fixtures of the tests.  make_seeds.py OUTDIR"""
import glob
import os
import shutil
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
out = sys.argv[1]
os.makedirs(out, exist_ok=True)
tool = os.path.join(here, "..", "tests", "tags", "mutagen_tool.py")
# mutagen needs an existing file; a tag over a few bytes of "audio" is enough.
for version, encoding, unsync in [(3, 0, 0), (3, 1, 0), (4, 0, 0), (4, 1, 0), (4, 3, 0),
                                  (3, 1, 1), (4, 3, 1)]:
    path = os.path.join(out, "mutagen-v%d-e%d%s.id3" % (version, encoding, "-u" if unsync else ""))
    with open(path, "wb") as f:
        f.write(b"\xff\xfb\x90\x00" + b"\x00" * 60)
    args = ["/usr/bin/python3", tool, "write", path, str(version), str(encoding)]
    if unsync:
        args.append("unsync")
    subprocess.run(args, check=True)
    # Pictures make the seeds large; keep them, but shrink the audio stand-in.
for fixture in glob.glob(os.path.join(here, "..", "tests", "data", "*.id3")) + \
        glob.glob(os.path.join(here, "..", "tests", "data", "id3v2-*")):
    shutil.copy(fixture, out)

# Version 2.4 text frames of several values, in each encoding.
for encoding in (0, 1, 3):
    path = os.path.join(out, "mutagen-v4-multi-e%d.id3" % encoding)
    with open(path, "wb") as f:
        f.write(b"\xff\xfb\x90\x00" + b"\x00" * 60)
    subprocess.run(["/usr/bin/python3", tool, "multi", path, str(encoding)], check=True)


def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def frame24(key, body):
    return key + syncsafe(len(body)) + b"\0\0" + body


# A version 2.4 tag with its footer, and one whose footer flag has no footer.
frames = frame24(b"TIT2", b"\x03Footnote") + frame24(b"TCON", b"\x03Rock\0Pop")
head = b"\x04\x00\x10" + syncsafe(len(frames))
with open(os.path.join(out, "id3v24-footer.id3"), "wb") as f:
    f.write(b"ID3" + head + frames + b"3DI" + head + b"\xff\xfb\x90\x00")
with open(os.path.join(out, "id3v24-footer-flag-only.id3"), "wb") as f:
    f.write(b"ID3" + head + frames + b"\xff\xfb\x90\x00")
# Frames a fast load skips without reading, between frames it reads (the last
# byte of a seed picks the modes: odd is the fast load).
skipped = frame24(b"PRIV", b"owner\0" + b"\x5a" * 3000) + frame24(b"GEOB", b"\0m\0f\0d\0" + b"g" * 2000)
frames = frame24(b"TIT2", b"\x00Head") + skipped + frame24(b"TALB", b"\x00Tail")
with open(os.path.join(out, "id3v24-fast-skip.id3"), "wb") as f:
    f.write(b"ID3\x04\x00\x00" + syncsafe(len(frames)) + frames + b"\x01")
