#!/usr/bin/env bash
# Installs what is missing, builds, and runs the launcher with the given arguments
# in the current folder (where --snapshot and --animation-check write their files).
# Without a display Qt can use, a run mode runs on Qt's offscreen platform.
set -euo pipefail
NORVELLE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$NORVELLE_ROOT/tools/bootstrap.sh"
# The tests point this at the build they test, so that they build nothing else.
build=${NORVELLE_BUILD_DIR:-$NORVELLE_ROOT/build}

run_mode=
for argument in "$@"; do
    case $argument in
        --snapshot | --animation-check | --kavrin-review) run_mode=$argument ;;
    esac
done

# The run modes save their pictures and end by themselves; the launcher
# itself would run unseen until killed.
run_without_display()
{
    if [ -n "$run_mode" ]; then
        export QT_QPA_PLATFORM=offscreen
        return
    fi
    cat >&2 <<MESSAGE
run.sh: the launcher's window needs a display, and none was found ($1).
Without one, run a mode that saves its pictures instead:
  ./run.sh --snapshot          a picture of the launcher, NORVELLE_demo_ver_<n>.png
  ./run.sh --animation-check   animation_0.png and animation_1.png, 1.2 s apart
  ./run.sh --kavrin-review     the self-review, into ./kavrin-review
MESSAGE
    exit 2
}

qt_has_wayland_plugin()
{
    local folders folder
    IFS=: read -ra folders <<<"${QT_PLUGIN_PATH:-}"
    for folder in "$(qmake -query QT_INSTALL_PLUGINS 2>/dev/null)" "${folders[@]}"; do
        compgen -G "$folder/platforms/libqwayland-*.so" >/dev/null && return 0
    done
    return 1
}

# Finds the display the launcher can use, or sets why there is none in
# no_display. Qt aborts on an X display it cannot open, and hangs on one that
# takes the connection but never answers, so the X display is asked first,
# with a bound. Debian's Qt 5 asks X unless told otherwise, so a Wayland
# display alone is used only through Qt's plugin for it, and named to Qt.
find_display()
{
    no_display=
    if [ -n "${DISPLAY:-}" ]; then
        timeout -k 1 5 xdotool getdisplaygeometry >/dev/null 2>&1 && return
        no_display="DISPLAY=$DISPLAY does not answer"
    fi
    if [ -n "${WAYLAND_DISPLAY:-}" ]; then
        if qt_has_wayland_plugin; then
            export QT_QPA_PLATFORM=wayland
            no_display=
            return
        fi
        no_display="${no_display:+$no_display; }Qt has no plugin for WAYLAND_DISPLAY"
    fi
}

if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    run_without_display "DISPLAY is not set"
fi

# A run mode that succeeds says nothing on stderr, so what installing and
# building say is kept in a log and shown only when one of them fails.
mkdir -p "$build"
log=$build/run.sh.log
fail()
{
    cat "$log" >&2
    echo "run.sh: installing or building failed (exit $1); this output is kept in $log" >&2
    exit "$1"
}
status=0
norvelle_install_missing >"$log" 2>&1 || status=$?
[ $status -eq 0 ] || fail $status

# The display is asked about with what installing brought.
if [ -z "${QT_QPA_PLATFORM:-}" ]; then
    find_display
    [ -z "$no_display" ] || run_without_display "$no_display"
fi

# Only the launcher: the tests and benchmarks are test.sh's to build. A build
# already set up for this tree sets itself up again when it needs to.
{
    { grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$NORVELLE_ROOT" "$build/CMakeCache.txt" 2>/dev/null ||
        cmake -S "$NORVELLE_ROOT" -B "$build"; } &&
        cmake --build "$build" --parallel "$(nproc)" --target norvelle-launcher
} >>"$log" 2>&1 || status=$?
[ $status -eq 0 ] || fail $status
exec "$build/norvelle-launcher" "$@"
