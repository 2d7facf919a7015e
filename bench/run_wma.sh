#!/bin/sh
# Generates the WMA benchmark files (once) and compares our loading of stream
# properties, attributes, pictures and properties with TagLib's in one run:
# bench/run_wma.sh [COUNT]. Prints the time ratio.
exec "$(dirname "$0")/run_peer.sh" bench_load_wma make_wma_files.py wma "${1:-2000}"
