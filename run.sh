#!/usr/bin/env bash
# Installs what is missing, builds, and runs the launcher with the given arguments
# in the current folder (where --snapshot and --animation-check write their files).
set -euo pipefail
NORVELLE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$NORVELLE_ROOT/tools/bootstrap.sh"

norvelle_install_missing
norvelle_build build

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "run.sh: no display found, using Qt's offscreen platform" >&2
    export QT_QPA_PLATFORM=offscreen
fi
exec "$NORVELLE_ROOT/build/norvelle-launcher" "$@"
