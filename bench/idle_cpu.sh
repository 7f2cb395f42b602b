#!/usr/bin/env bash
# What the launcher costs while it just sits on the desktop: each program given
# runs on an X server of its own, untouched, and its utime + stime are read from
# /proc over fixed spans after a warm-up. Prints the median and spread (min..max)
# as a share of one core, for the program and for its X server. The programs
# (the launcher, its floor, an older build) are measured span by span in turn,
# so a busy machine weighs on them alike.
#
#   bench/idle_cpu.sh [PROGRAM...]
#     default: build/norvelle-launcher and its floor, build/bench/floor_idle
#   IDLE_SPANS=5 IDLE_SPAN_SECONDS=20 IDLE_WARMUP_SECONDS=5
#
# Needs Xvfb (package xvfb). A benchmark, not a test: it never fails on a figure.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
spans=${IDLE_SPANS:-5}
span_seconds=${IDLE_SPAN_SECONDS:-20}
warmup_seconds=${IDLE_WARMUP_SECONDS:-5}
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=("$root/build/norvelle-launcher" "$root/build/bench/floor_idle")
ticks_per_second=$(getconf CLK_TCK)

pids=()
cleanup()
{
    [ ${#pids[@]} -gt 0 ] && kill "${pids[@]}" 2>/dev/null
    wait 2>/dev/null || true
}
trap cleanup EXIT

free_display()
{
    local n=${1:-90}
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do
        n=$((n + 1))
    done
    echo "$n"
}

# utime + stime of a process, in clock ticks.
cpu_ticks()
{
    # The command name may hold spaces; the fields after its closing ")" do not.
    local stat
    stat=$(<"/proc/$1/stat")
    stat=${stat##*) }
    read -r -a fields <<<"$stat"
    echo $((fields[11] + fields[12]))
}

program_pids=()
server_pids=()
display=89
for program in "${programs[@]}"; do
    display=$(free_display $((display + 1)))
    Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    server_pids+=($!)
    for _ in $(seq 100); do
        [ -e "/tmp/.X11-unix/X$display" ] && break
        sleep 0.05
    done
    DISPLAY=":$display" "$program" >/dev/null 2>&1 &
    pids+=($!)
    program_pids+=($!)
done
sleep "$warmup_seconds"

share()
{
    awk -v t="$1" -v hz="$ticks_per_second" -v s="$span_seconds" \
        'BEGIN { printf "%.2f", 100 * t / hz / s }'
}

# The X server's share is kept beside the program's, so that work moved from
# the program into the server shows.
declare -A shares server_shares
for _ in $(seq "$spans"); do
    for index in "${!programs[@]}"; do
        pid=${program_pids[$index]}
        server=${server_pids[$index]}
        before=$(cpu_ticks "$pid")
        server_before=$(cpu_ticks "$server")
        sleep "$span_seconds"
        shares[$index]+="$(share $(($(cpu_ticks "$pid") - before))) "
        server_shares[$index]+="$(share $(($(cpu_ticks "$server") - server_before))) "
    done
done

median_and_spread()
{
    local sorted
    # shellcheck disable=SC2086
    sorted=$(printf '%s\n' $1 | sort -g)
    printf 'median %s %% of one core, spread %s..%s %%' \
        "$(sed -n "$(((spans + 1) / 2))p" <<<"$sorted")" "$(head -n1 <<<"$sorted")" "$(tail -n1 <<<"$sorted")"
}

for index in "${!programs[@]}"; do
    printf '%s: %s (%d spans of %d s: %s)\n' "${programs[$index]}" \
        "$(median_and_spread "${shares[$index]}")" "$spans" "$span_seconds" "${shares[$index]% }"
    printf '    its X server: %s\n' "$(median_and_spread "${server_shares[$index]}")"
done
