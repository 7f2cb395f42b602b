#!/usr/bin/env bash
# Installs what is missing, builds, and runs the launcher with the given arguments
# in the current folder (where --snapshot and --animation-check write their files).
set -euo pipefail
NORVELLE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$NORVELLE_ROOT/tools/bootstrap.sh"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    # The run modes save their pictures and end by themselves; the launcher
    # itself would run unseen until killed.
    run_mode=
    for argument in "$@"; do
        case $argument in
            --snapshot | --animation-check | --kavrin-review) run_mode=$argument ;;
        esac
    done
    if [ -z "$run_mode" ]; then
        cat >&2 <<'MESSAGE'
run.sh: the launcher's window needs a display, and none was found (DISPLAY is not set).
Without one, run a mode that saves its pictures instead:
  ./run.sh --snapshot          a picture of the launcher, NORVELLE_demo_ver_<n>.png
  ./run.sh --animation-check   animation_0.png and animation_1.png, 1.2 s apart
  ./run.sh --kavrin-review     the self-review, into ./kavrin-review
MESSAGE
        exit 2
    fi
    echo "run.sh: no display found, using Qt's offscreen platform" >&2
    export QT_QPA_PLATFORM=offscreen
fi

norvelle_install_missing
norvelle_build build
exec "$NORVELLE_ROOT/build/norvelle-launcher" "$@"
