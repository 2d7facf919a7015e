"""Seeds of the APEv2 tag and the Musepack, Monkey's Audio, WavPack and AAC fuzzers:
tags written by mutagen, short files made by mpcenc, wavpack and ffmpeg, and hand-made
headers for what no encoder here writes."""
import os
import struct
import subprocess
import tempfile


def run(*argv):
    subprocess.run(list(argv), check=True)


def ape_tags(tmp):
    """Tags as taggers leave them, behind a few bytes of "audio"."""
    tags = []
    for command in ("write", "small"):
        path = os.path.join(tmp, command + ".bin")
        with open(path, "wb") as f:
            f.write(b"\x00" * 64)
        tool = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "tags",
                            "ape_tool.py")
        run("/usr/bin/python3", tool, command, path)
        tags.append(open(path, "rb").read())
    item = struct.pack("<II", 3, 0) + b"Title\x00old"
    v1 = item + b"APETAGEX" + struct.pack("<IIII", 1000, len(item) + 32, 1, 0) + bytes(8)
    tags.append(b"\x00" * 16 + v1)
    return tags


def monkey_headers():
    desc = (b"MAC " + struct.pack("<HH", 3990, 0) + struct.pack("<7I", 52, 24, 0, 0, 1000, 0, 0)
            + b"\x11" * 16)
    new = desc + struct.pack("<HHIIIHHI", 2000, 0, 73728, 1000, 61, 16, 2, 44100)
    old = b"MAC " + struct.pack("<HHHHIIIIII", 3950, 3000, 0x20, 2, 44100, 44, 0, 3, 100, 16384)
    return [new + b"\x33" * 200, old + b"\x33" * 200]


def audio_file_seeds(out):
    """Files of the four containers with APEv2 tags, and an MP3 whose ID3v1 tag sits in front
    of its APEv2 tag, for the audio-file fuzzer (first byte: the extension)."""
    tmp = tempfile.mkdtemp()
    wav = os.path.join(tmp, "a.wav")
    run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=0.3", "-ac", "2", wav)
    tool = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "tags",
                        "ape_tool.py")
    files = []
    mp3 = os.path.join(tmp, "a.mp3")
    run("lame", "--quiet", "-b", "64", wav, mp3)
    with open(mp3, "ab") as f:
        f.write(b"TAG" + b"v1 title".ljust(125, b"\x00"))
    files.append((0, mp3))
    mpc = os.path.join(tmp, "a.mpc")
    run("mpcenc", "--silent", "--overwrite", wav, mpc)
    files.append((3, mpc))
    wv = os.path.join(tmp, "a.wv")
    run("wavpack", "-q", "-y", wav, "-o", wv)
    files.append((5, wv))
    aac = os.path.join(tmp, "a.aac")
    run("ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "aac", "-f", "adts", aac)
    files.append((6, aac))
    ape = os.path.join(tmp, "a.ape")
    with open(ape, "wb") as f:
        f.write(monkey_headers()[0])
    files.append((4, ape))
    for i, (extension, path) in enumerate(files):
        run("/usr/bin/python3", tool, "small", path)
        with open(os.path.join(out, "seed-apev2-%d" % i), "wb") as f:
            f.write(bytes([extension]) + open(path, "rb").read())


def main(out, target):
    os.makedirs(out, exist_ok=True)
    tmp = tempfile.mkdtemp()
    wav = os.path.join(tmp, "a.wav")
    run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=0.4", "-ac", "2", wav)
    seeds = []
    if target == "APEv2TagFuzz":
        seeds = [b"\x00" + t for t in ape_tags(tmp)] + [b"\x01" + t + b"TAG" + bytes(125)
                                                         for t in ape_tags(tmp)[:1]]
    elif target == "MPCFileFuzz":
        mpc = os.path.join(tmp, "a.mpc")
        run("mpcenc", "--silent", "--overwrite", wav, mpc)
        sv7 = b"MP+\x07" + struct.pack("<I", 1000) + b"\x00\x00\xa0\x00" + bytes(20) + b"\x5a" * 500
        seeds = [b"\x00\x00\x00\x00" + open(mpc, "rb").read(), b"\x00\x00\x00\x01" + sv7]
    elif target == "MonkeyFileFuzz":
        seeds = [b"\x00\x00\x00\x00" + h for h in monkey_headers()]
    elif target == "WavePackFileFuzz":
        for name, args in (("l.wv", ["wavpack", "-q", "-y", wav, "-o"]),
                           ("h.wv", ["wavpack", "-q", "-y", "-b128", wav, "-o"]),
                           ("f.wv", ["ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "wavpack"])):
            path = os.path.join(tmp, name)
            run(*(args + [path]))
            seeds.append(b"\x00\x00" + open(path, "rb").read()[:6000])
    elif target == "AACFileFuzz":
        for name, args in (("a.aac", ["-c:a", "aac", "-f", "adts"]),
                           ("b.aac", ["-c:a", "aac", "-b:a", "32k", "-ar", "22050", "-f", "adts"])):
            path = os.path.join(tmp, name)
            run(*(["ffmpeg", "-v", "error", "-y", "-i", wav] + args + [path]))
            seeds.append(b"\x00" + open(path, "rb").read()[:8000])
        seeds.append(b"\x00ADIF\x10" + bytes(40))
    for i, data in enumerate(seeds):
        with open(os.path.join(out, "seed-%d" % i), "wb") as f:
            f.write(data)
