"""Seeds of fuzz_ID3v1TagFuzz: make_seeds_ID3v1TagFuzz.py OUTDIR"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import audio_seeds  # noqa: E402

audio_seeds.main(sys.argv[1], "ID3v1TagFuzz")
