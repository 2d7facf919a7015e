#!/bin/sh
# Generates the benchmark files (once) and compares our ID3v2 reading with
# TagLib's in one run: bench/run_id3v2.sh [COUNT]. Prints the time ratio.
exec "$(dirname "$0")/compare.sh" id3v2_bench make_files.py id3v2 "${1:-2000}"
