"""Seeds of fuzz_ASFTagFuzz: make_seeds_ASFTagFuzz.py OUTDIR"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wma_seeds  # noqa: E402

wma_seeds.main(sys.argv[1], whole=False)
