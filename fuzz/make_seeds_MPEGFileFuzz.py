"""Seeds of fuzz_MPEGFileFuzz: make_seeds_MPEGFileFuzz.py OUTDIR"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import audio_seeds  # noqa: E402

audio_seeds.main(sys.argv[1], "MPEGFileFuzz")
