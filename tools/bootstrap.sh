# Shared by run.sh and test.sh: install what is missing; test.sh builds with norvelle_build.
# Sourced, not run.

NORVELLE_PACKAGES=(
    cmake g++ make pkg-config
    qtbase5-dev qtbase5-dev-tools libqt5webkit5-dev
    fonts-dejavu-core
    xvfb xauth xdotool x11-utils
)

norvelle_install_missing()
{
    local missing=()
    local package
    for package in "${NORVELLE_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}" >&2
    "${sudo[@]}" apt-get update >&2 || return
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}" >&2
}

# norvelle_build BUILD_DIR [CMAKE_ARGS...]
norvelle_build()
{
    local dir=$1
    shift
    cmake -S "$NORVELLE_ROOT" -B "$NORVELLE_ROOT/$dir" "$@" >&2 || return
    cmake --build "$NORVELLE_ROOT/$dir" --parallel "$(nproc)" >&2
}
