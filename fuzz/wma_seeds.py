"""Seeds shared by the WMA fuzzers: short WMA files made by ffmpeg and tagged by the tests'
mutagen tool (every data type, several values of a name, pictures, stream and language
attributes, numbers stored as text). The header fuzzer gets the header object alone; the file
fuzzer the header and the start of the data."""
import os
import struct
import subprocess
import tempfile

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "tags",
                    "asf_tool.py")


def main(out, whole):
    os.makedirs(out, exist_ok=True)
    tmp = tempfile.mkdtemp()
    for i, (rate, channels, tagging) in enumerate([(44100, 2, None), (22050, 1, "small"),
                                                   (48000, 2, "textnumber"), (8000, 1, "small")]):
        path = os.path.join(tmp, "s%d.wma" % i)
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                        "sine=duration=0.3:sample_rate=%d" % rate, "-ac", str(channels),
                        "-c:a", "wmav2", path], check=True)
        if tagging:
            subprocess.run(["/usr/bin/python3", TOOL, tagging, path], check=True)
        data = open(path, "rb").read()
        header = struct.unpack("<Q", data[16:24])[0]
        data = data[:header + 600] if whole else data[:header]
        with open(os.path.join(out, "seed-%d" % i), "wb") as f:
            f.write(data)
