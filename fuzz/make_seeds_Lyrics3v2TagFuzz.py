"""Seeds of fuzz_Lyrics3v2TagFuzz: make_seeds_Lyrics3v2TagFuzz.py OUTDIR"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import audio_seeds  # noqa: E402

audio_seeds.main(sys.argv[1], "Lyrics3v2TagFuzz")
