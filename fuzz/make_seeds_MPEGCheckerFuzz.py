"""Seeds of fuzz_MPEGCheckerFuzz: make_seeds_MPEGCheckerFuzz.py OUTDIR

Short lame and ffmpeg streams, clean and with the damage the checker looks for."""
import os
import subprocess
import sys
import tempfile

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
tmp = tempfile.mkdtemp()
wav = os.path.join(tmp, "a.wav")
subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=0.4", "-ac", "2", wav],
               check=True)
streams = []
for name, args in [("cbr", ["-b", "128"]), ("vbr", ["-V", "2"]), ("mpeg2", ["--resample", "22.05", "-b", "32"]),
                   ("mpeg25", ["--resample", "8", "-b", "16"]), ("notag", ["-t", "-b", "64"])]:
    path = os.path.join(tmp, name + ".mp3")
    subprocess.run(["lame", "--quiet"] + args + [wav, path], check=True)
    streams.append(open(path, "rb").read())
mp2 = os.path.join(tmp, "l2.mp2")
subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "mp2", "-b:a", "64k", mp2], check=True)
streams.append(open(mp2, "rb").read())

cbr = streams[0]
streams.append(b"junk" * 150 + cbr)                              # junk in front
streams.append(cbr[:len(cbr) // 2] + b"x" * 300 + cbr[len(cbr) // 2:])  # junk inside
streams.append(cbr[:-100])                                       # truncated
streams.append(b"ID3\x03\x00\x00\x00\x00\x00\x10" + bytes(16) + cbr + b"TAG" + bytes(125))
for i, data in enumerate(streams):
    with open(os.path.join(out, "seed-%d" % i), "wb") as f:
        f.write(data[:12000])
