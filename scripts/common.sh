# Shared by scripts/run and scripts/test: install what is missing, configure, build.
# Sourced, not run.

ZELVIC_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

zelvic_missing_packages() {
    local pkg missing=()
    while read -r pkg; do
        pkg=${pkg%%#*}
        pkg=$(echo "$pkg" | tr -d '[:space:]')
        [ -n "$pkg" ] || continue
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done < "$ZELVIC_ROOT/scripts/packages.txt"
    echo "${missing[@]}"
}

zelvic_install_packages() {
    local missing
    missing=$(zelvic_missing_packages)
    [ -n "$missing" ] || return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: $missing"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        # shellcheck disable=SC2086
        apt-get install -y -qq --no-install-recommends $missing
    else
        echo "These Debian packages are missing. Install them first:" >&2
        echo "  sudo apt-get install --no-install-recommends $missing" >&2
        exit 1
    fi
}

# zelvic_build BUILD_DIR [cmake options...]
zelvic_build() {
    local dir=$1
    shift
    local jobs
    jobs=$(nproc 2>/dev/null || echo 2)
    local werror=OFF
    [ -n "${ZELVIC_WERROR:-}" ] && werror=ON
    # Configured every time, so that the options reach a tree that exists already.
    local generator=()
    [ -f "$dir/CMakeCache.txt" ] || generator=(-G Ninja)
    cmake -S "$ZELVIC_ROOT" -B "$dir" "${generator[@]}" -DZELVIC_WERROR=$werror "$@"
    cmake --build "$dir" -j "$jobs"
}
