#!/usr/bin/env bash
# The program as a user gets it: installed into a prefix (then moved, as any prefix must
# work), and as the Debian package unpacked into a fresh root. Each copy must start,
# read a file, convert with the encoder it ships and open its window, with no part of
# the build tree in reach. The desktop entry and the AppStream file must validate.
#   check_install.sh BUILD_DIR VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/zelvic-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME"

fail() { echo "FAIL: $*" >&2; exit 1; }

ffmpeg -v error -y -f lavfi -i "sine=frequency=440:duration=1" -ac 2 "$work/tone.wav"

# Runs the program of one installation: version, info, a conversion with the bundled
# AAC encoder (found in lib/zelvic/Encoders), the window on the offscreen platform.
check_copy() {
    local bin=$1 name=$2
    "$bin" --version | grep -q '^Zelvic Audio Converter ' || fail "$name: --version"
    "$bin" info "$work/tone.wav" | grep -q 'Length' || fail "$name: info"
    rm -rf "$work/out"
    "$bin" convert --to aac --out "$work/out" "$work/tone.wav" >/dev/null || fail "$name: convert"
    [ -s "$work/out/tone.aac" ] || fail "$name: no AAC output"
    grep -q "CmdLine: $(dirname "$(dirname "$bin")")/lib/zelvic/Encoders/faac" \
        "$XDG_CONFIG_HOME"/*/*/logs/transcodelog.txt || fail "$name: the bundled encoder was not used"
    if [ -f "$(dirname "$(dirname "$bin")")/lib/zelvic/zelvic_ui.so" ]; then
        local rc=0
        QT_QPA_PLATFORM=offscreen timeout 4 "$bin" >"$work/gui.log" 2>&1 || rc=$?
        [ "$rc" -eq 124 ] || { cat "$work/gui.log" >&2; fail "$name: the window did not stay open (exit $rc)"; }
        rc=0
        QT_QPA_PLATFORM=offscreen timeout 4 "$bin" "$work/tone.wav" >"$work/gui.log" 2>&1 || rc=$?
        [ "$rc" -eq 124 ] || { cat "$work/gui.log" >&2; fail "$name: zelvic FILE did not open the window (exit $rc)"; }
    fi
    if readelf -d "$bin" | grep -E 'R(UN)?PATH' | grep -q "$build"; then
        fail "$name: the executable still looks into the build tree"
    fi
}

# 1. cmake --install into a prefix, then moved elsewhere.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
mv "$work/prefix" "$work/moved"
for f in bin/zelvic lib/zelvic/zelvic_bass.so lib/zelvic/Encoders/faac \
         share/zelvic/Languages/native.xml share/zelvic/Languages/deutsch.xml \
         share/zelvic/templates/mpega.xsl \
         share/applications/org.zelvic.AudioConverter.desktop \
         share/metainfo/org.zelvic.AudioConverter.metainfo.xml \
         share/icons/hicolor/scalable/apps/org.zelvic.AudioConverter.svg \
         share/icons/hicolor/48x48/apps/org.zelvic.AudioConverter.png \
         share/icons/hicolor/128x128/apps/org.zelvic.AudioConverter.png \
         share/icons/hicolor/256x256/apps/org.zelvic.AudioConverter.png \
         share/man/man1/zelvic.1 share/bash-completion/completions/zelvic \
         share/zsh/vendor-completions/_zelvic share/fish/vendor_completions.d/zelvic.fish; do
    [ -e "$work/moved/$f" ] || fail "not installed: $f"
done
check_copy "$work/moved/bin/zelvic" "prefix"
desktop-file-validate "$work/moved/share/applications/org.zelvic.AudioConverter.desktop" ||
    fail "desktop-file-validate"
appstreamcli validate --no-net "$work/moved/share/metainfo/org.zelvic.AudioConverter.metainfo.xml" \
    >"$work/appstream.log" 2>&1 || { cat "$work/appstream.log" >&2; fail "appstreamcli validate"; }

# The manual page renders without a warning and names every command and option of --help.
man --warnings -l "$work/moved/share/man/man1/zelvic.1" >"$work/man.txt" 2>"$work/man.log" ||
    fail "man -l"
[ ! -s "$work/man.log" ] || { cat "$work/man.log" >&2; fail "the manual page has warnings"; }
for command in convert analyse info; do
    for option in $("$work/moved/bin/zelvic" "$command" --help | grep -o -E '^ +(-[a-z0-9], )?--[a-z0-9-]+' |
                    grep -o -E -- '--[a-z0-9-]+'); do
        grep -q -- "$option" "$work/man.txt" || fail "the manual page lacks $command $option"
    done
done

# The completions: bash and fish complete a format after --to; zsh reads its script.
reply=$(bash -c 'source "$1"; COMP_WORDS=(zelvic convert --to o); COMP_CWORD=3; _zelvic
                 printf "%s\n" "${COMPREPLY[@]}"' _ "$work/moved/share/bash-completion/completions/zelvic")
echo "$reply" | grep -qx ogg || fail "bash does not complete 'zelvic convert --to o' to ogg: $reply"
reply=$(bash -c 'source "$1"; COMP_WORDS=(zelvic con); COMP_CWORD=1; _zelvic
                 printf "%s\n" "${COMPREPLY[@]}"' _ "$work/moved/share/bash-completion/completions/zelvic")
echo "$reply" | grep -qx convert || fail "bash does not complete 'zelvic con' to convert: $reply"
if command -v fish >/dev/null; then
    reply=$(fish -c "source '$work/moved/share/fish/vendor_completions.d/zelvic.fish'
                     complete -C 'zelvic convert --to o'" | cut -f1)
    echo "$reply" | grep -qx ogg || fail "fish does not complete 'zelvic convert --to o' to ogg: $reply"
fi
if command -v zsh >/dev/null; then
    zsh -n "$work/moved/share/zsh/vendor-completions/_zelvic" || fail "zsh cannot read _zelvic"
fi

# 2. The Debian package, unpacked into a fresh root.
(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$work"/package/zelvic_*.deb)
control=$(dpkg-deb -f "$deb" Package Version Depends Recommends)
echo "$control" | grep -q '^Package: zelvic$' || fail "package name"
echo "$control" | grep -qx "Version: $version" || fail "package version is not $version"
echo "$control" | grep -q '^Depends:.*libavcodec' || fail "Depends lacks the runtime libraries"
echo "$control" | grep -q '^Recommends:.*lame.*flac' || fail "Recommends lacks the encoders"
dpkg-deb -x "$deb" "$work/root"
check_copy "$work/root/usr/bin/zelvic" "package"
echo "installed copies work"
