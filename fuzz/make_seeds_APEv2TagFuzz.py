"""Seeds of fuzz_APEv2TagFuzz: make_seeds_APEv2TagFuzz.py OUTDIR"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import apev2_seeds  # noqa: E402

apev2_seeds.main(sys.argv[1], "APEv2TagFuzz")
