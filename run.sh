#!/usr/bin/env bash
# Installs what is missing, builds, and runs the launcher with the given arguments
# in the current folder (where --snapshot and --animation-check write their files).
# Without a display, a run mode runs on Qt's offscreen platform.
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
    export QT_QPA_PLATFORM=offscreen
fi

# A run mode that succeeds says nothing on stderr, so what installing and
# building say is kept in a log and shown only when one of them fails.
log=$NORVELLE_ROOT/build/run.sh.log
mkdir -p "$NORVELLE_ROOT/build"
status=0
{ norvelle_install_missing && norvelle_build build; } >"$log" 2>&1 || status=$?
if [ $status -ne 0 ]; then
    cat "$log" >&2
    echo "run.sh: installing or building failed (exit $status); this output is kept in $log" >&2
    exit $status
fi
exec "$NORVELLE_ROOT/build/norvelle-launcher" "$@"
