"""Seeds of fuzz_AudioFileFuzz: make_seeds_AudioFileFuzz.py OUTDIR"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import apev2_seeds  # noqa: E402
import audio_seeds  # noqa: E402

audio_seeds.main(sys.argv[1], "AudioFileFuzz")
apev2_seeds.audio_file_seeds(sys.argv[1])
