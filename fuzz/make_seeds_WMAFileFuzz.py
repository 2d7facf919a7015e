"""Seeds of fuzz_WMAFileFuzz: make_seeds_WMAFileFuzz.py OUTDIR"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wma_seeds  # noqa: E402

wma_seeds.main(sys.argv[1], whole=True)
