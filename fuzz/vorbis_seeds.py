"""Seeds shared by the Vorbis comment, FLAC and Ogg Vorbis fuzzers: short files made by flac and
oggenc, tagged by mutagen (several values, pictures), and a few rearranged by hand."""
import os
import struct
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
tool = os.path.join(here, "..", "tests", "tags", "vorbis_tool.py")


def run(*argv):
    subprocess.run(list(argv), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def flac_blocks(data):
    blocks, pos, last = [], 4, False
    while not last:
        last = bool(data[pos] & 0x80)
        length = int.from_bytes(data[pos + 1:pos + 4], "big")
        blocks.append((data[pos] & 0x7F, data[pos + 4:pos + 4 + length]))
        pos += 4 + length
    return blocks, data[pos:]


def flac_join(blocks, audio):
    out = b"fLaC"
    for i, (kind, body) in enumerate(blocks):
        out += bytes([kind | (0x80 if i + 1 == len(blocks) else 0)]) + len(body).to_bytes(3, "big")
        out += body
    return out + audio


def files(tmp):
    """Tagged FLAC and Ogg files: (name, bytes)."""
    wav = os.path.join(tmp, "a.wav")
    run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=0.25", "-ac", "2",
        "-ar", "22050", wav)
    made = []
    for ext, encode in (("flac", ["flac", "--silent", "-f", "-o"]),
                        ("ogg", ["oggenc", "--quiet", "-q", "0", "-o"])):
        for variant, args in (("plain", None), ("sample", ["sample"]),
                              ("set", ["set", "TITLE=t", "ARTIST=a", "ARTIST=b", "RATING=4",
                                       "Q9_CD=1/2", "Q9_CONTENTGROUPDESCRIPTION=g"])):
            path = os.path.join(tmp, "%s.%s" % (variant, ext))
            run(*encode, path, wav)
            if args:
                run("/usr/bin/python3", tool, args[0], path, *args[1:])
            made.append((variant + "." + ext, open(path, "rb").read()))
    return made


def comment_bodies(made):
    """Comment bodies: FLAC blocks as they are, Ogg packets from their second page."""
    bodies = []
    for name, data in made:
        if name.endswith(".flac"):
            blocks, _ = flac_blocks(data)
            bodies += [(name, b"\x00" + body) for kind, body in blocks if kind == 4]
        else:
            first = 27 + data[26] + sum(data[27:27 + data[26]])
            segments = data[first + 26]
            lacing = data[first + 27:first + 27 + segments]
            size = 0
            for v in lacing:
                size += v
                if v < 255:
                    break
            start = first + 27 + segments
            bodies.append((name, b"\x01" + data[start:start + size]))
    return bodies


def main(out, target):
    os.makedirs(out, exist_ok=True)
    tmp = tempfile.mkdtemp()
    made = files(tmp)
    if target == "VorbisCommentFuzz":
        seeds = comment_bodies(made)
        vendor = b"v"
        body = struct.pack("<I", 1) + vendor + struct.pack("<I", 3)
        for field in (b"A=1", b"a=2", b"Q9_RATING=x@y=51;3"):
            body += struct.pack("<I", len(field)) + field
        seeds.append(("hand", b"\x00" + body))
    else:
        ext = ".flac" if target == "FLACFileFuzz" else ".ogg"
        seeds = [(n, b"\x01" + d) for n, d in made if n.endswith(ext)]
        if ext == ".flac":
            blocks, audio = flac_blocks(dict(made)["sample.flac"])
            pictures = [b for b in blocks if b[0] == 6]
            others = [b for b in blocks if b[0] != 6]
            seeds.append(("picture-first", b"\x00" + flac_join(pictures + others, audio)))
            seeds.append(("id3", b"\x04" + b"ID3\x03\x00\x00\x00\x00\x00\x0aTIT2\x00\x00\x00\x00\x00\x00"
                          + dict(made)["set.flac"] + b"TAG" + bytes(125)))
        else:
            seeds.append(("long", b"\x03" + dict(made)["set.ogg"]))
    for name, data in seeds:
        with open(os.path.join(out, "seed-" + name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
