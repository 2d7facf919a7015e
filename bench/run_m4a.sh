#!/bin/sh
# Our M4A reading (stream properties, every item and picture, every property)
# against TagLib's on COUNT tagged M4A files, half with the movie first:
# bench/run_m4a.sh [COUNT].
exec "$(dirname "$0")/run_peer.sh" m4a_bench make_m4a_files.py m4a "${1:-2000}"
