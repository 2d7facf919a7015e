#!/bin/sh
# Our reading of COUNT FLAC and COUNT Ogg Vorbis files (every comment, picture and
# stream property) against TagLib's: bench/run_vorbis.sh [COUNT].
exec "$(dirname "$0")/run_peer.sh" vorbis_bench make_vorbis_files.py vorbis "${1:-2000}"
