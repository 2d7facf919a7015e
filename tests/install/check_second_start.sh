#!/usr/bin/env bash
# `zelvic FILES...` opens the window with the files; a second start in the same session
# hands its files to that window over the session bus and ends at once.
#   check_second_start.sh ZELVIC   (run inside dbus-run-session)
set -euo pipefail
zelvic=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/zelvic-second.XXXXXX")
first=
trap '[ -n "$first" ] && kill "$first" 2>/dev/null; rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$work/album"
fail() { echo "FAIL: $*" >&2; exit 1; }
ffmpeg -v error -y -f lavfi -i "sine=duration=1" "$work/album/one.wav"
ffmpeg -v error -y -f lavfi -i "sine=duration=1" "$work/two.wav"

# A mistyped command is still one, not a window.
rc=0; "$zelvic" conver >/dev/null 2>&1 || rc=$?
[ "$rc" -eq 2 ] || fail "an unknown command exited $rc"

"$zelvic" "$work/album" >"$work/first.log" 2>&1 &
first=$!
for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner string:org.zelvic.AudioConverter 2>/dev/null |
        grep -q 'boolean true' && break
    sleep 0.1
done
kill -0 "$first" || { cat "$work/first.log" >&2; fail "the first window did not start"; }

rc=0; timeout 10 "$zelvic" "$work/two.wav" >"$work/second.log" 2>&1 || rc=$?
[ "$rc" -eq 0 ] || { cat "$work/second.log" >&2; fail "the second start exited $rc"; }
kill -0 "$first" || fail "the first window ended"
for _ in $(seq 50); do
    grep -q "Names from another start: 1" "$XDG_CONFIG_HOME"/*/*/logs/*qrt-log_* 2>/dev/null && break
    sleep 0.1
done
grep -q "Names from another start: 1" "$XDG_CONFIG_HOME"/*/*/logs/*qrt-log_* ||
    { cat "$XDG_CONFIG_HOME"/*/*/logs/* "$work/first.log" >&2; fail "the running window did not get the file"; }
echo "the second start handed its file over"
