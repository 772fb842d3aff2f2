#!/usr/bin/env bash
# Builds the game and its benchmarks, times them, counts the instructions of a start, prints each
# figure beside its budget and exits non-zero when a budget is missed. What can be counted within
# one test program is checked by ctest instead.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
#
#   bench/run.sh                     everything: benchmarks startup instructions
#   bench/run.sh startup             only that part
#
# BENCH_REPETITIONS (5) and STARTUP_RUNS (20) lengthen or shorten the parts. A figure that could
# not be measured (no window, no sample, not a number, nothing, zero) misses its budget, and one
# shown for information fails too: a figure is never taken on trust.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-bench
all_parts=(benchmarks startup instructions)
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
# What is wrong with a measured figure: nothing for a number above zero; else a reason.
unmeasured() {
    awk -v v="$1" 'BEGIN {
        if (v == "") print "nothing measured"
        else if (v !~ /^[+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?$/) print "not a number: " v
        else if (v + 0 == 0) print "measured zero"
    }'
}
# figure NAME MEASURED SPREAD [BUDGET [FORMAT]]: one line of the table, the figure shown in the
# printf FORMAT (%.3f); no budget, for information. A figure that was not measured fails either
# way, with its reason and the tool's own word (why).
why=
figure() {
    local value=$2 verdict= problem
    problem=$(unmeasured "$value")
    if [ -n "$problem" ]; then
        verdict="NOT MEASURED: $problem${why:+ ($why)}"
        value=-
    else
        value=$(printf "${5:-%.3f}" "$2")
        if [ -n "${4:-}" ]; then
            verdict=met
            awk -v a="$2" -v b="$4" 'BEGIN { exit !(a + 0 <= b + 0) }' || verdict=MISSED
        fi
    fi
    [ -z "$verdict" ] || [ "$verdict" = met ] || missed=$((missed + 1))
    printf '%-40s %12s %12s %14s  %s\n' "$1" "$value" "$3" "${4:+<= $4}" "$verdict"
}
# NUMBER [FORMAT]: the number printed to a few places, or as it is when it is none.
shown() { if [ -z "$(unmeasured "$1")" ]; then printf "${2:-%.3f}" "$1"; else printf %s "${1:--}"; fi; }
# A over B, or nothing when either is not a figure.
ratio() {
    [ -z "$(unmeasured "$1")" ] && [ -z "$(unmeasured "$2")" ] || return 0
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'
}
# The tool's last words, to say why it measured nothing.
last_words() { tail -n 1 "$1" 2>/dev/null | cut -c1-100; }
heading() { echo; echo "== $1"; printf '%-40s %12s %12s %14s\n' figure measured spread budget; }

# The settled picture of the game and of the reference window, which startup and the
# instruction count wait for.
game=$build/zepa-game reference=$build/bench/zepa_reference probe=$build/bench/zepa_window_probe
learnt= learn_why=
learn_pictures() {
    if [ -z "$learnt" ]; then
        learnt=0
        for each in game reference; do
            "$probe" learn "${!each}" "$logs/$each.picture" >/dev/null 2>"$logs/learn-$each.err" ||
                { learnt=1; learn_why="learning the $each's picture: $(last_words "$logs/learn-$each.err")"; }
        done
    fi
    why=$learn_why
    return "$learnt"
}

if wanted benchmarks; then
    json=$logs/bench.json
    bench_failed=
    QT_QPA_PLATFORM=offscreen "$build/bench/zepa_bench" --benchmark_repetitions="${BENCH_REPETITIONS:-5}" \
        --benchmark_report_aggregates_only=true --benchmark_out="$json" --benchmark_out_format=json >"$logs/bench.txt" 2>&1 ||
        bench_failed="zepa_bench failed: $(last_words "$logs/bench.txt")"
    # A benchmark's CPU time, the median over the repetitions, in microseconds; and its standard
    # deviation. CPU time is what another program on the machine moves least. Nothing for a
    # benchmark that left no sample.
    aggregate() {
        jq -r --arg name "$1" --arg kind "$2" '.benchmarks[]
            | select(.run_name == $name and .aggregate_name == $kind) | .cpu_time / 1000' "$json" 2>/dev/null || true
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
        name=${each%:*} budget=${each##*:} why=$bench_failed
        median=$(aggregate "$name" median)
        [ -n "$median" ] || why=${bench_failed:-zepa_bench left no sample of it}
        figure "$name" "$median" "± $(shown "$(aggregate "$name" stddev)")" "$budget"
    done
fi

if wanted startup; then
    # hyperfine times each start from exec to the settled picture; the reference window
    # beside it says what Qt and the X server cost any such window on this machine today. The
    # runs go in short rounds that take turns at going first, so that the other programs on the
    # machine, whose load moves from minute to minute, weigh on both starts alike: timed as one
    # block each, one program's block could fall in a busy minute and the other's in a quiet one.
    runs=${STARTUP_RUNS:-20} round_runs=5 rounds=0
    if learn_pictures; then
        commands=(-n game "$probe show $game $logs/game.picture"
            -n reference "$probe show $reference $logs/reference.picture")
        for ((done_runs = 0; done_runs < runs; done_runs += round_runs)); do
            n=$((runs - done_runs < round_runs ? runs - done_runs : round_runs))
            if ((rounds % 2 == 0)); then order=("${commands[@]}"); else order=("${commands[@]:3:3}" "${commands[@]:0:3}"); fi
            hyperfine -N --style none --warmup 1 --runs "$n" --export-json "$logs/startup-$rounds.json" \
                "${order[@]}" >/dev/null 2>"$logs/startup.err" ||
                { why="hyperfine: $(last_words "$logs/startup.err")"; break; }
            rounds=$((rounds + 1))
        done
    fi
    # The median or the standard deviation of a program's ("game" or "reference") times over
    # all rounds, in milliseconds. Nothing when that start was not timed every run.
    seconds() {
        ((rounds > 0)) || return 0
        jq -rs --arg name "$1" --arg field "$2" --argjson runs "$runs" '
            [.[].results[] | select(.command == $name) | .times[]] | sort
            | select(length == $runs)
            | (add / length) as $mean
            | if $field == "median" then
                  (if length % 2 == 1 then .[length / 2 | floor] else (.[length / 2 - 1] + .[length / 2]) / 2 end)
              else
                  ((map(. - $mean | . * .) | add) / ([length - 1, 1] | max) | sqrt)
              end * 1000' "$logs"/startup-*.json 2>/dev/null || true
    }
    heading "exec to the settled window on Xvfb, against the reference window"
    figure "startup, game (median, ms)" "$(seconds game median)" "± $(shown "$(seconds game stddev)" %.1f)" "" %.1f
    figure "startup, reference (median, ms)" "$(seconds reference median)" "± $(shown "$(seconds reference stddev)" %.1f)" "" %.1f
    figure "startup, game / reference" "$(ratio "$(seconds game median)" "$(seconds reference median)")" "" 1.10
fi

if wanted instructions; then
    # Instructions, unlike time, do not move with the machine's load: callgrind counts them from
    # exec to the settled picture and two idle seconds past it.
    counted_game= counted_reference=
    if learn_pictures; then
        for each in game reference; do
            counted=$("$probe" count "${!each}" "$logs/$each.picture" 2>"$logs/count-$each.err") ||
                why="counting the $each: $(last_words "$logs/count-$each.err")"
            declare "counted_$each=$counted"
        done
    fi
    heading "instructions to the settled window on Xvfb, under callgrind (millions)"
    figure "instructions, game" "$(ratio "$counted_game" 1000000)" "" "" %.2f
    figure "instructions, reference" "$(ratio "$counted_reference" 1000000)" "" "" %.2f
    figure "instructions, game / reference" "$(ratio "$counted_game" "$counted_reference")" "" 1.01
fi

echo
if [ "$missed" -eq 0 ]; then echo "All budgets met."; else echo "Budgets missed: $missed."; fi
[ "$missed" -eq 0 ]
