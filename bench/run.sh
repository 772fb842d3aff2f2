#!/usr/bin/env bash
# Builds the game and its benchmarks, times them, prints each figure beside its budget and exits
# non-zero when a budget is missed. What can be counted is checked by ctest instead.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
#
#   bench/run.sh                     everything: benchmarks startup
#   bench/run.sh startup             only that part
#
# BENCH_REPETITIONS (5) and STARTUP_RUNS (20) lengthen or shorten the parts.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-bench
all_parts=(benchmarks startup)
if [ "${1:-}" != --on-display ]; then
    for part in "$@"; do
        [[ " ${all_parts[*]} " == *" $part "* ]] || { echo "usage: $0 [${all_parts[*]}]..." >&2; exit 2; }
    done
    scripts/deps.sh test
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DZEPA_BUILD_BENCHMARKS=ON >/dev/null
    cmake --build "$build" --target zepa-game zepa_bench zepa_reference zepa_window_probe
    # A private X server for the whole program's figures. -noreset: an X server whose last client
    # leaves starts afresh and compiles its keymap again, which would fall into the next timed start.
    exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp -noreset" "$0" --on-display "$@"
fi
shift
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=("${all_parts[@]}")
wanted() { [[ " ${parts[*]} " == *" $1 "* ]]; }

logs=$(mktemp -d /tmp/zepa-bench-XXXXXX)
trap 'rm -rf "$logs"' EXIT
export XDG_RUNTIME_DIR=$logs QT_QPA_PLATFORM=xcb LC_ALL=C
unset WAYLAND_DISPLAY QT_SCALE_FACTOR

missed=0
# figure NAME MEASURED SPREAD [BUDGET HOLDS]: one line of the table; no budget, for information.
figure() {
    local verdict=
    if [ -n "${4:-}" ]; then
        verdict=met
        [ "$5" = 1 ] || { verdict=MISSED; missed=$((missed + 1)); }
    fi
    printf '%-40s %12s %12s %14s  %s\n' "$1" "$2" "$3" "${4:-}" "$verdict"
}
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { print (a != "" && a <= b) ? 1 : 0 }'; }
heading() { echo; echo "== $1"; printf '%-40s %12s %12s %14s\n' figure measured spread budget; }

if wanted benchmarks; then
    json=$logs/bench.json
    QT_QPA_PLATFORM=offscreen "$build/bench/zepa_bench" --benchmark_repetitions="${BENCH_REPETITIONS:-5}" \
        --benchmark_report_aggregates_only=true --benchmark_out="$json" --benchmark_out_format=json >"$logs/bench.txt" 2>&1
    # A benchmark's CPU time, the median over the repetitions, in microseconds; and its standard
    # deviation. CPU time is what another program on the machine moves least.
    aggregate() {
        jq -r --arg name "$1" --arg kind "$2" '.benchmarks[]
            | select(.run_name == $name and .aggregate_name == $kind) | .cpu_time / 1000' "$json"
    }
    # Name, and budget in microseconds; none, for information.
    #  - the round's logic for one tick: a microsecond leaves the game idle between ticks;
    #  - a tick through the window with its repaint: the event loop is free again long before the
    #    next tick, and a stall of that length would show as an uneven gauge;
    #  - laying a course, the one sizeable piece of work in a click.
    heading "benchmarks, offscreen: CPU time, median and standard deviation over repetitions (us)"
    for each in Round/GaugeTick:1 Round/BlinkTick:1 Round/FlightTick:1 Round/LandingTick: \
        Form1/GaugeTick:250 Form1/BlinkTick:250 Form1/FlightTick:250 \
        BuildCourse/EASY:50 BuildCourse/NORMAL:50 BuildCourse/DIFFICULT:50 BuildCourse/MANIA:50 \
        StartRound/EASY: StartRound/MANIA: ClearSurface/WithLabels: \
        Paint/Window/dpr:1: Paint/Window/dpr:1.5: Paint/Window/dpr:2:; do
        name=${each%:*} budget=${each##*:}
        median=$(printf %.3f "$(aggregate "$name" median)")
        spread=$(printf '± %.3f' "$(aggregate "$name" stddev)")
        if [ -n "$budget" ]; then
            figure "$name" "$median" "$spread" "<= $budget" "$(at_most "$median" "$budget")"
        else
            figure "$name" "$median" "$spread"
        fi
    done
fi

if wanted startup; then
    game=$build/zepa-game reference=$build/bench/zepa_reference probe=$build/bench/zepa_window_probe
    "$probe" learn "$game" "$logs/game.picture" >/dev/null
    "$probe" learn "$reference" "$logs/reference.picture" >/dev/null
    # hyperfine times each start from exec to the settled picture; the reference window beside it
    # says what Qt and the X server cost any such window on this machine today.
    hyperfine -N --style none --warmup 2 --runs "${STARTUP_RUNS:-20}" --export-json "$logs/startup.json" \
        -n game "$probe show $game $logs/game.picture" \
        -n reference "$probe show $reference $logs/reference.picture" >/dev/null
    seconds() { jq -r --arg name "$1" --arg field "$2" \
        '.results[] | select(.command == $name) | .[$field] * 1000' "$logs/startup.json"; }
    heading "exec to the settled window on Xvfb, against the reference window"
    for each in game reference; do
        figure "startup, $each (median, ms)" "$(printf %.1f "$(seconds $each median)")" \
            "$(printf '± %.1f' "$(seconds $each stddev)")"
    done
    ratio=$(awk -v a="$(seconds game median)" -v b="$(seconds reference median)" 'BEGIN { printf "%.2f", a / b }')
    figure "startup, game / reference" "$ratio" "" "<= 1.10" "$(at_most "$ratio" 1.10)"
fi

echo
if [ "$missed" -eq 0 ]; then echo "All budgets met."; else echo "Budgets missed: $missed."; fi
[ "$missed" -eq 0 ]
