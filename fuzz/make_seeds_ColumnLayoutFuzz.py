"""Seeds of fuzz_ColumnLayoutFuzz: make_seeds_ColumnLayoutFuzz.py OUTDIR"""
import os
import sys


def main(out):
    os.makedirs(out, exist_ok=True)
    eight = "zelvic-columns 1\n# column position width visible\n" + "".join(
        "%d %d %d %d\n" % (i, (i + 3) % 8, 60 + 10 * i, i != 7) for i in range(8))
    seeds = {
        "eight": eight,
        "three": "zelvic-columns 1\n0 2 300 1\n1 0 120 0\n2 1 80 1\n",
        "one": "zelvic-columns 1\n0 0 99999 1\n",
        "twice": "zelvic-columns 1\n0 0 10 1\n0 1 10 1\n",
        "junk": "zelvic-columns 1\n0 0 1O 1\n",
    }
    for name, text in seeds.items():
        with open(os.path.join(out, name), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main(sys.argv[1])
