"""Seeds shared by the MPEG, ID3v1, Lyrics3v2 and audio-file fuzzers: short MP3s made
by lame and ffmpeg, with ID3v2 (mutagen), Lyrics3v2 and ID3v1 tags."""
import os
import subprocess
import tempfile


def main(out, target):
    os.makedirs(out, exist_ok=True)
    tmp = tempfile.mkdtemp()
    wav = os.path.join(tmp, "a.wav")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=0.3", "-ac", "2", wav], check=True)
    mp3s = []
    for name, args in [("cbr", ["-b", "128"]), ("vbr", ["-V", "2"]), ("mpeg2", ["--resample", "22.05", "-b", "32"]),
                       ("mpeg25", ["--resample", "8", "-b", "16"]), ("mono", ["-m", "m", "-b", "32"])]:
        path = os.path.join(tmp, name + ".mp3")
        subprocess.run(["lame", "--quiet"] + args + [wav, path], check=True)
        mp3s.append(path)
    mp2 = os.path.join(tmp, "l2.mp2")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "mp2", "-b:a", "64k", mp2], check=True)
    mp3s.append(mp2)

    lyrics = b"LYRICSBEGININD00003110LYR00011[00:01]laaETT00005TitleIMG00016cover.jpg||front"
    lyrics += b"%06dLYRICS200" % len(lyrics)
    v1 = bytearray(128)
    v1[0:3] = b"TAG"
    v1[3:8] = b"Title"
    v1[93:97] = b"2001"
    v1[126] = 5
    v1[127] = 17
    tagged = os.path.join(tmp, "tagged.mp3")
    with open(mp3s[0], "rb") as f:
        audio = f.read()
    with open(tagged, "wb") as f:
        f.write(audio)
    subprocess.run(["/usr/bin/python3", "-c",
                    "import sys\nfrom mutagen.id3 import ID3, TIT2, TRCK\nt=ID3()\nt.add(TIT2(encoding=1, text='x'))\n"
                    "t.add(TRCK(encoding=0, text='1/2'))\nt.save(sys.argv[1], v2_version=3)", tagged], check=True)
    with open(tagged, "ab") as f:
        f.write(lyrics + bytes(v1))
    mp3s.append(tagged)

    for i, path in enumerate(mp3s):
        with open(path, "rb") as f:
            data = f.read()[:6000] if target != "Lyrics3v2TagFuzz" else open(path, "rb").read()[-600:]
        if target == "MPEGFileFuzz":
            data = b"\x00\x40" + data
        elif target == "Lyrics3v2TagFuzz":
            data = b"\x01" + data
        elif target == "AudioFileFuzz":
            data = b"\x00" + data
        with open(os.path.join(out, "seed-%d" % i), "wb") as f:
            f.write(data)
