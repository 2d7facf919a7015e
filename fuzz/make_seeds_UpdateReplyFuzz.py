"""Seeds of fuzz_UpdateReplyFuzz: make_seeds_UpdateReplyFuzz.py OUTDIR"""
import os
import sys


def main(out):
    os.makedirs(out, exist_ok=True)
    sha = "0123456789abcdef" * 4
    seeds = {
        "none": "  No updates found.\r\n",
        "update": "Version 2.0 is out.\nIt reads more tags.\ndownload: "
                  "https://updates.example/zelvic_2.0.deb\nsha256: " + sha.upper() + "\n",
        "http": "New\ndownload: http://updates.example/z.deb\nsha256: " + sha + "\n",
        "short-sha": "New\r\ndownload: https://u.example/z.deb\r\nsha256: abc\r\n",
        "no-sha": "New\ndownload: https://u.example/z.deb\n",
        "blank-url": "New\ndownload: https://u.example/a b.deb\nsha256: " + sha + "\n",
    }
    for name, text in seeds.items():
        with open(os.path.join(out, name), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main(sys.argv[1])
