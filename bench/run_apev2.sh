#!/bin/sh
# Our loading of COUNT Musepack and COUNT WavPack files with APEv2 tags against
# TagLib's: bench/run_apev2.sh [COUNT].
exec "$(dirname "$0")/run_peer.sh" bench_load_apev2 make_apev2_files.py apev2 "${1:-2000}"
