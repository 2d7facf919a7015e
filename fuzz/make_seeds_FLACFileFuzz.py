"""Seeds of fuzz_FLACFileFuzz: make_seeds_FLACFileFuzz.py OUTDIR"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vorbis_seeds  # noqa: E402

vorbis_seeds.main(sys.argv[1], "FLACFileFuzz")
