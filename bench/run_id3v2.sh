#!/bin/sh
# Our ID3v2 reading against TagLib's on COUNT tagged MP3s: bench/run_id3v2.sh [COUNT].
exec "$(dirname "$0")/run_peer.sh" id3v2_bench make_files.py id3v2 "${1:-2000}"
