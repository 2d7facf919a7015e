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
