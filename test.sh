#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: in the ordinary
# build, then again built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -uo pipefail
NORVELLE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$NORVELLE_ROOT/tools/bootstrap.sh"

norvelle_install_missing || exit 1
# The X tests hand Vietnamese window titles to xdotool on the command line.
export LC_ALL=C.UTF-8
norvelle_build build || exit 1
(cd "$NORVELLE_ROOT/build" && ctest --output-on-failure --parallel "$(nproc)")
status=$?

norvelle_build build-asan -DNORVELLE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug || exit 1
# Full, deep stacks on malloc let leak suppressions match the library call that
# really allocated (QtWebKit's lie some 30 frames down), at some cost in speed.
export ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=64:detect_odr_violation=0
export LSAN_OPTIONS=suppressions=$NORVELLE_ROOT/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Benchmarks measure the ordinary build only, and the run.sh test would only
# run the ordinary build's launcher again.
(cd "$NORVELLE_ROOT/build-asan" && ctest --output-on-failure --parallel "$(nproc)" --label-exclude 'bench|runscript')
asan_status=$?

[ $status -eq 0 ] && [ $asan_status -eq 0 ]
