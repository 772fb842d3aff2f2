#!/usr/bin/env bash
# Builds the game, its benchmarks and the baseline window, measures them on a private Xvfb and a
# private headless Wayland compositor, prints each figure beside its budget and writes the day's
# figures to bench/results.md; exits non-zero when a budget is missed.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
#
#   bench/run.sh                       everything, about ten minutes; writes bench/results.md
#   bench/run.sh startup cadence       only those parts (of: benchmarks startup states wayland
#                                      cadence); results.md is left alone
#
# Longer or shorter runs: BENCH_REPETITIONS (3), STARTUP_RUNS (30), STATE_SECONDS (10),
# REST_SECONDS (180), FLIGHT_SECONDS (30), WAYLAND_SECONDS (60), CADENCE_CYCLES (60), CADENCE_REPEATS (3).
#
# Timing is done by well-kept tools: Google Benchmark's repetitions and JSON for the benchmarks,
# hyperfine for startup, pidstat (sysstat) for wake-ups, the kernel's own count of each thread's
# run time for CPU; jq reads what they write.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-bench
all_parts=(benchmarks startup states wayland cadence)

if [ "${1:-}" != --on-display ]; then
    for part in "$@"; do
        [[ " ${all_parts[*]} " == *" $part "* ]] ||
            { echo "usage: $0 [${all_parts[*]}]..." >&2; exit 2; }
    done
    scripts/deps.sh test
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DZEPA_BUILD_BENCHMARKS=ON >/dev/null
    cmake --build "$build" -j 2 --target zepa-game zepa_bench zepa_baseline zepa_cadence_probe \
        zepa_window_probe
    # One private X server and one headless Wayland compositor for every whole-program figure;
    # the script goes on inside both. The X screen is large enough that the centred game and the
    # baseline at the top left never overlap. -noreset: an X server whose last client leaves starts
    # afresh and compiles its keymap again (xkbcomp, some 60 ms of CPU here), which would otherwise
    # fall into the next timed start whenever the pause before it is too short.
    exec xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp -noreset" \
        scripts/headless-sway.sh --resolution 1024x768 -- "$0" --on-display "$@"
fi
shift
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=("${all_parts[@]}")
wanted() { [[ " ${parts[*]} " == *" $1 "* ]]; }

bench_repetitions=${BENCH_REPETITIONS:-3}
startup_runs=${STARTUP_RUNS:-30}
state_seconds=${STATE_SECONDS:-10}
rest_seconds=${REST_SECONDS:-180}
flight_seconds=${FLIGHT_SECONDS:-30}
wayland_seconds=${WAYLAND_SECONDS:-60}
cadence_cycles=${CADENCE_CYCLES:-60}
cadence_repeats=${CADENCE_REPEATS:-3}

game=$build/zepa-game
baseline=$build/bench/zepa_baseline
probe=$build/bench/zepa_window_probe
cadence_probe=$build/bench/zepa_cadence_probe
logs=$(mktemp -d /tmp/zepa-bench-XXXXXX)

# X11 programs run with a private runtime folder and never see the compositor; Wayland programs
# get the compositor's.
wayland_runtime=$XDG_RUNTIME_DIR
wayland_display=$WAYLAND_DISPLAY
export XDG_RUNTIME_DIR=$logs QT_QPA_PLATFORM=xcb LC_ALL=C
unset WAYLAND_DISPLAY SWAYSOCK QT_SCALE_FACTOR
on_wayland() {
    env XDG_RUNTIME_DIR="$wayland_runtime" WAYLAND_DISPLAY="$wayland_display" \
        QT_QPA_PLATFORM=wayland "$@"
}

# The game's main button, and what a player waits for, in window pixels and seconds.
main_button=(90 248)
rounds=5
max_jumps=20
charge_seconds=0.15
flight_timeout=15
result_text_pixels=20
# A strong jump flies for two seconds or more: the gauge shows at least this many yellow pixels
# (12 of its 18 segments) when it is launched.
strong_gauge_pixels=4000

started=()
cleanup() {
    for each in "${started[@]}"; do
        kill "$each" 2>/dev/null || true
    done
}
trap cleanup EXIT

# Every figure, as "figure|measured|budget|verdict"; the verdict is empty for information.
rows=()
missed=0
# verdict FIGURE MEASURED BUDGET-TEXT HOLDS(0|1)
verdict() {
    local word=met
    if [ "$4" != 1 ]; then
        word=MISSED
        missed=$((missed + 1))
    fi
    rows+=("$1|$2|$3|$word")
}
report() { rows+=("$1|$2|${3:-}|"); }
# at_most A B [SLACK]: 1 when A <= B + SLACK.
at_most() { awk -v a="$1" -v b="$2" -v s="${3:-0}" 'BEGIN { print (a != "" && a <= b + s) ? 1 : 0 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : (a > 0 ? 99 : 1) }'; }
add() { awk -v a="$1" -v b="$2" 'BEGIN { print a + b }'; }
per_second() { awk -v a="$1" -v t="$2" 'BEGIN { printf "%.1f", a / t }'; }
field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" | tail -n 1; }
median() { sort -g | awk 'NF { v[++n] = $1 } END { if (n) print v[int((n + 1) / 2)] }'; }

# Wake-ups come from pidstat: the voluntary context switches of all of a process's threads (-t:
# each thread's own; the process line counts the main thread's alone).
#   pidstat_wakeups FILE PID INTERVAL-SECONDS -> "WAKEUPS INTERVALS"
pidstat_wakeups() {
    awk -v pid="$2" -v interval="$3" '
        /^#/ { for (i = 2; i <= NF; ++i) column[$i] = i - 1; next }
        !("TGID" in column) || NF < column["cswch/s"] { next }
        $column["TGID"] != "-" {
            current = $column["TGID"]
            if (current == pid) ++intervals
            next
        }
        current == pid { wakeups += $column["cswch/s"] }
        END { printf "%.0f %d\n", wakeups * interval, intervals }
    ' "$1"
}
# CPU is the time the scheduler ran each of a process's threads, which the kernel keeps to the
# nanosecond (the first field of /proc/PID/task/TID/schedstat). pidstat's %CPU comes from the
# clock tick instead: it charges a whole 10 ms to whichever thread the tick finds running, so a
# program that wakes a few times a second for well under a millisecond is charged by where its
# wake-ups happen to fall against the tick, a handful of ticks in a minute.
runtime_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
seconds_of_ns() { awk -v ns="$1" 'BEGIN { printf "%.4f", ns / 1e9 }'; }
pids() { (IFS=,; echo "$*"); }
# Processes over the same seconds: "CPU-SECONDS WAKEUPS" of each in turn, on one line, summed
# over WINDOWS windows; $logs/windows.txt keeps each window's CPU, a line a window and a column a
# process, under a line of their pids.
#   sample SECONDS WINDOWS PID...
sample() {
    local seconds=$1 windows=$2 out=$logs/pidstat.txt each figures=() wakeups intervals watcher
    shift 2
    local span=$((seconds / windows)) before=() total=() now line i window
    pidstat -h -t -w -p "$(pids "$@")" "$span" "$windows" >"$out" &
    watcher=$!
    echo "$*" >"$logs/windows.txt"
    for each in "$@"; do
        before+=("$(runtime_ns "$each")")
        total+=(0)
    done
    for ((window = 0; window < windows; ++window)); do
        sleep "$span"
        line=() i=0
        for each in "$@"; do
            now=$(runtime_ns "$each")
            line+=($((now - before[i])))
            total[i]=$((total[i] + now - before[i]))
            before[i]=$now
            i=$((i + 1))
        done
        echo "${line[*]}" >>"$logs/windows.txt"
    done
    wait "$watcher"
    i=0
    for each in "$@"; do
        read -r wakeups intervals < <(pidstat_wakeups "$out" "$each" "$span")
        [ "$intervals" = "$windows" ] || { echo "pidstat saw no process $each" >&2; exit 2; }
        figures+=("$(seconds_of_ns "${total[i]}")" "$wakeups")
        i=$((i + 1))
    done
    echo "${figures[*]}"
}
# The ratio of two processes' CPU in each window of the last sample, one a line.
window_ratios() {
    awk -v a="$1" -v b="$2" '
        NR == 1 { for (i = 1; i <= NF; ++i) column[$i] = i; next }
        { printf "%.2f\n", ($column[b] > 0) ? $column[a] / $column[b] : 99 }' "$logs/windows.txt"
}
peak_rss_kb() { awk '/^VmHWM:/ { print $2 }' /proc/"$1"/status; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' /proc/"$1"/status; }

# Starts a program (with its arguments) in the background; sets pid and, for X11, window.
launch() {
    "$@" >>"$logs/programs.log" 2>&1 &
    pid=$!
    started+=("$pid")
    window=$("$probe" window "$pid")
}
launch_on_wayland() {
    # env execs the program, so $! is the program's own process.
    env XDG_RUNTIME_DIR="$wayland_runtime" WAYLAND_DISPLAY="$wayland_display" \
        QT_QPA_PLATFORM=wayland "$@" >>"$logs/programs.log" 2>&1 &
    pid=$!
    started+=("$pid")
    # Mapped once the compositor lists a window of the process.
    local deadline=$((SECONDS + 10))
    until sway_ipc -t get_tree | grep -q "\"pid\": $pid,"; do
        [ "$SECONDS" -lt "$deadline" ] || { echo "no Wayland window from $*" >&2; exit 2; }
        sleep 0.05
    done
    # Side by side, each whole in view: sway floats both windows in the middle, one over the
    # other, and a covered window gets no frame callbacks, so Qt would not paint it at all and
    # its figures would be of less work than the one beside it.
    sway_ipc "[pid=$pid] move absolute position $((16 + 512 * wayland_windows)) 100" >/dev/null
    wayland_windows=$((wayland_windows + 1))
}
wayland_windows=0
sway_ipc() {
    env XDG_RUNTIME_DIR="$wayland_runtime" \
        SWAYSOCK="$(compgen -G "$wayland_runtime/sway-ipc.*.sock" | head -n1)" swaymsg "$@"
}
finish() {
    kill "$1"
    wait "$1" 2>/dev/null || true
    local left=() each
    for each in "${started[@]}"; do
        [ "$each" = "$1" ] || left+=("$each")
    done
    started=("${left[@]}")
}
# A fresh baseline in the given mode (none, --rest, --charge or --fly) in place of the last one.
rebase() {
    [ -n "${base_pid:-}" ] && finish "$base_pid"
    launch "$baseline" "$@"
    base_pid=$pid
    base_window=$window
    window=$game_window
    sleep 0.5
}
click() { xdotool mousemove --window "$window" "${main_button[0]}" "${main_button[1]}" click 1; }
# Sent to the window itself: with no window manager there is no focus to follow.
space() { xdotool key --window "$window" space 2>/dev/null; }
look() { "$probe" look "$window"; }

# After a launch: 0 when the round has ended (a result label shows), 1 when the jumper has landed
# (the gauge has been cleared).
await_flight() {
    local deadline=$((SECONDS + flight_timeout)) seen
    while [ "$SECONDS" -lt "$deadline" ]; do
        seen=$(look)
        [ "$(field text <<<"$seen")" -gt "$result_text_pixels" ] && return 0
        [ "$(field yellow <<<"$seen")" -eq 0 ] && return 1
        sleep 0.05
    done
    echo "a flight did not end within $flight_timeout s" >&2
    exit 2
}
# START, then JUMP and a launch until the round ends, then RETURN.
play_round() {
    click
    sleep 0.3
    for ((jump = 0; jump < max_jumps; ++jump)); do
        click
        sleep "$charge_seconds"
        click
        await_flight && break
        sleep 0.2
    done
    click
    sleep 0.3
}

if wanted benchmarks; then
    echo "== Benchmarks (offscreen, the game's own work), $bench_repetitions repetitions"
    json=$logs/bench.json
    QT_QPA_PLATFORM=offscreen "$build/bench/zepa_bench" \
        --benchmark_repetitions="$bench_repetitions" --benchmark_report_aggregates_only=true \
        --benchmark_out="$json" --benchmark_out_format=json
    # The median over the repetitions of a benchmark's field, in nanoseconds for times.
    # Benchmarks that time single calls by hand report their median as median_ns; it stands for
    # them. Every other one is judged by its CPU time, which another program hardly moves.
    figure() {
        jq -r --arg name "$1" --arg field "$2" '
            [.benchmarks[] | select(.run_type == "aggregate" and .aggregate_name == "median"
                and (.run_name == $name or (.run_name | startswith($name + "/"))))][0]
            | if . == null then empty
              elif ($field | endswith("_time")) and .median_ns then .median_ns
              else .[$field] end
            | select(. != null)' "$json"
    }
    us() { [ -n "$1" ] && awk -v ns="$1" 'BEGIN { printf "%.3f us", ns / 1000 }' || echo "not measured"; }
    px() { [ -n "$1" ] && awk -v n="$1" 'BEGIN { printf "%.1f px", n }' || echo "not measured"; }
    # A tick comes every 30 ms at most; a microsecond of logic keeps the game idle in between.
    # A landing comes once a jump and clears the whole gauge: shown, not held to it.
    tick_budget_ns=1000
    for kind in GaugeTick:"gauge tick while charging" BlinkTick:"blink tick at rest" \
        FlightTick:"motion tick in flight" LandingTick:"motion tick that lands"; do
        name=${kind%%:*} what=${kind#*:}
        logic=$(figure "Round/$name" cpu_time)
        if [ "$name" = LandingTick ]; then
            report "$what, logic (Round)" "$(us "$logic")" "reported (clears the gauge)"
        else
            verdict "$what, logic (Round)" "$(us "$logic")" "<= 1.000 us" \
                "$(at_most "$logic" "$tick_budget_ns")"
        fi
        report "$what, handler + repaint request (Form1)" "$(us "$(figure "Form1/$name" real_time)")"
        # Areas are means of whole pixel counts over the same ticks: only rounding may part them.
        filled=$(figure "Round/$name" filled_px)
        painted=$(figure "Form1/$name" painted_px)
        verdict "$what, area repainted per tick" "$(px "$painted")" "<= $(px "$filled") filled" \
            "$(at_most "$painted" "$filled" 1e-6)"
    done
    # Laying the course is the one sizeable piece of work in a click.
    for level in EASY NORMAL DIFFICULT MANIA; do
        course=$(figure "BuildCourse/$level" cpu_time)
        verdict "BuildCourse, $level" "$(us "$course")" "<= 50.000 us" "$(at_most "$course" 50000)"
    done
    for shown in "StartRound/EASY:whole start of a round, EASY (logic)" \
        "StartRound/MANIA:whole start of a round, MANIA (logic)" \
        "Form1/StartRound:START click, window handler, NORMAL" \
        "ClearSurface/WithLabels:ClearSurface with the title's labels" \
        "Paint/Window/dpr:1:painting the window, device pixel ratio 1" \
        "Paint/Window/dpr:1.5:painting the window, device pixel ratio 1.5" \
        "Paint/Window/dpr:2:painting the window, device pixel ratio 2"; do
        name=${shown%:*} what=${shown##*:}
        report "$what" "$(us "$(figure "$name" cpu_time)")"
    done
fi

if wanted startup; then
    echo
    echo "== Startup, exec to the settled painted window (X11), hyperfine"
    "$probe" learn "$game" "$logs/game.picture"
    "$probe" learn "$baseline" "$logs/baseline.picture"
    # In blocks of three runs each that swap the order, so that neither program always runs
    # first and both see the same moments of a machine whose load changes from second to second.
    blocks=$(((startup_runs + 2) / 3))
    for ((block = 0; block < blocks; ++block)); do
        order=(game baseline)
        [ $((block % 2)) = 1 ] && order=(baseline game)
        commands=()
        for each in "${order[@]}"; do
            program=$game
            [ "$each" = baseline ] && program=$baseline
            commands+=(-n "$each" "$probe show $program $logs/$each.picture")
        done
        hyperfine -N --style basic --runs 3 --prepare "sleep 0.3" --export-json "$logs/startup-$block.json" \
            "${commands[@]}" >>"$logs/hyperfine.txt" 2>&1 ||
            { tail -n 20 "$logs/hyperfine.txt" >&2; echo "a timed start failed" >&2; exit 2; }
    done
    # Milliseconds of every run of a program over the blocks, one a line.
    startup_times() {
        jq -r --arg name "$1" '.results[] | select(.command == $name) | .times[] * 1000' \
            "$logs"/startup-*.json
    }
    # Its user and system CPU (the probe's and the program's), the mean over the blocks.
    startup_cpu() {
        jq -r --arg name "$1" '.results[] | select(.command == $name) | (.user + .system) * 1000' \
            "$logs"/startup-*.json | awk '{ s += $1 } END { printf "%.1f", s / NR }'
    }
    game_start=$(startup_times game | median)
    base_start=$(startup_times baseline | median)
    start_ratio=$(ratio "$game_start" "$base_start")
    verdict "startup, game / baseline (medians of $startup_runs, wall clock)" "$start_ratio" \
        "<= 1.10" "$(at_most "$start_ratio" 1.10)"
    report "  exec to settled window: game, baseline" \
        "$(printf '%.1f, %.1f ms' "$game_start" "$base_start")" "medians"
    report "  CPU to the settled window (probe included), game / baseline" \
        "$(ratio "$(startup_cpu game)" "$(startup_cpu baseline)")" "means"
fi

if wanted states; then
    echo
    echo "== Each state of a round, the game beside a baseline doing the same visible work (X11)"
    launch "$game"
    game_pid=$pid
    game_window=$window
    base_pid=
    rebase
    declare -A cpu_s wakes base_cpu_s base_wakes seconds_of
    # measure STATE [SECONDS [WINDOWS]]: the game and the baseline over the same seconds.
    measure() {
        local seconds=${2:-$state_seconds}
        read -r "cpu_s[$1]" "wakes[$1]" "base_cpu_s[$1]" "base_wakes[$1]" \
            < <(sample "$seconds" "${3:-1}" "$game_pid" "$base_pid")
        seconds_of[$1]=$seconds
        echo "$1, $seconds s: game ${wakes[$1]} wake-ups, ${cpu_s[$1]} s of CPU;" \
            "baseline ${base_wakes[$1]} wake-ups, ${base_cpu_s[$1]} s"
    }
    measure title
    click # START
    # Resting costs a few milliseconds of CPU a second, and one minute's ratio moves a lot: from
    # 0.97 to 1.25 between the windows of one run, beside one baseline. So five windows, each
    # beside a baseline started afresh, so that nothing one start brings carries into the next
    # window; the median of their ratios is held to the budget, and a burst of other work on the
    # machine in one of them cannot move it.
    rest_windows=5
    rest_ratios= rest_figures=(0 0 0 0)
    for ((rest = 0; rest < rest_windows; ++rest)); do
        rebase --rest
        measure resting $((rest_seconds / rest_windows))
        rest_ratios+="$(ratio "${cpu_s[resting]}" "${base_cpu_s[resting]}")"$'\n'
        rest_figures=("$(add "${rest_figures[0]}" "${cpu_s[resting]}")" $((rest_figures[1] + wakes[resting]))
            "$(add "${rest_figures[2]}" "${base_cpu_s[resting]}")" $((rest_figures[3] + base_wakes[resting])))
    done
    cpu_s[resting]=${rest_figures[0]} wakes[resting]=${rest_figures[1]}
    base_cpu_s[resting]=${rest_figures[2]} base_wakes[resting]=${rest_figures[3]}
    seconds_of[resting]=$((rest_seconds / rest_windows * rest_windows))
    echo "resting, each window: game / baseline" $rest_ratios
    click # JUMP
    rebase --charge
    measure charging

    # Flights are short, so the figures add up the whole seconds of strong flights until there
    # are enough of them; a round that ends on the way is returned from and started again. The
    # gauge is charging.
    rebase --fly
    flown=0 game_flight=(0 0) base_flight=(0 0)
    while :; do
        deadline=$((SECONDS + 10))
        until [ "$(look | field yellow)" -ge "$strong_gauge_pixels" ]; do
            [ "$SECONDS" -lt "$deadline" ] || { echo "the gauge never showed a strong jump" >&2; exit 2; }
        done
        click # the launch
        # The flight's CPU until it lands, and its wake-ups in whole seconds, one report a second.
        game_ran=$(runtime_ns "$game_pid") base_ran=$(runtime_ns "$base_pid")
        pidstat -h -t -w -p "$game_pid,$base_pid" 1 >"$logs/flight.txt" &
        watcher=$!
        ended=0
        await_flight && ended=1
        kill -INT "$watcher"
        wait "$watcher" || true
        game_ran=$(($(runtime_ns "$game_pid") - game_ran)) base_ran=$(($(runtime_ns "$base_pid") - base_ran))
        read -r w n < <(pidstat_wakeups "$logs/flight.txt" "$game_pid" 1)
        game_flight=("$(add "${game_flight[0]}" "$(seconds_of_ns "$game_ran")")" $((game_flight[1] + w)))
        read -r w _ < <(pidstat_wakeups "$logs/flight.txt" "$base_pid" 1)
        base_flight=("$(add "${base_flight[0]}" "$(seconds_of_ns "$base_ran")")" $((base_flight[1] + w)))
        flown=$((flown + n))
        # Enough seconds of flight, and the last one ended the round: on to the end of a round.
        [ "$flown" -ge "$flight_seconds" ] && [ "$ended" = 1 ] && break
        if [ "$ended" = 1 ]; then
            click # RETURN
            sleep 0.3
            click # START
            sleep 0.3
        fi
        sleep 0.2
        click # JUMP
    done
    cpu_s[flying]=${game_flight[0]} wakes[flying]=${game_flight[1]}
    base_cpu_s[flying]=${base_flight[0]} base_wakes[flying]=${base_flight[1]}
    seconds_of[flying]=$flown
    echo "flying, $flown s of flights: game ${wakes[flying]} wake-ups, ${cpu_s[flying]} s of CPU;" \
        "baseline ${base_wakes[flying]} wake-ups, ${base_cpu_s[flying]} s"

    # The last flight ended the round: "GAME OVER" or "CONGRATULATIONS!" shows.
    rebase
    measure finished
    click # RETURN
    sleep 0.3
    measure "back at the title"

    echo "== Peak memory after $rounds played rounds (X11)"
    for ((round = 1; round <= rounds; ++round)); do
        play_round
    done
    game_rss=$(peak_rss_kb "$game_pid")
    window=$base_window
    for ((i = 0; i < rounds; ++i)); do
        click
        sleep 0.2
    done
    base_rss=$(peak_rss_kb "$base_pid")
    finish "$game_pid"
    finish "$base_pid"

    # Wake-ups: what the screen shows needs them, and nothing else may add any. The baseline
    # doing the same work shows what Qt and X add; a wake-up a second of slack covers an X event
    # that happens to fall in the window.
    for state in title resting charging flying finished "back at the title"; do
        t=${seconds_of[$state]}
        game_rate=$(per_second "${wakes[$state]}" "$t")
        base_rate=$(per_second "${base_wakes[$state]}" "$t")
        verdict "wake-ups/s, $state: game (baseline)" "$game_rate ($base_rate)" \
            "<= baseline + 1" "$(at_most "$game_rate" "$(add "$base_rate" 1)")"
    done
    # CPU in the same seconds as the baseline doing the same visible work. While charging and
    # flying the game merges its repaints and uses less; at rest both repaint one small box and
    # the game also keeps its world model as pixels, which costs a few per cent more.
    r=$(median <<<"$rest_ratios")
    verdict "CPU resting, game / baseline, same seconds, median of $rest_windows windows" "$r" \
        "<= 1.10" "$(at_most "$r" 1.10)"
    report "  each window of $((rest_seconds / rest_windows)) s, a baseline of its own" "$(echo $rest_ratios)"
    report "  game, baseline, all windows" "${cpu_s[resting]} s, ${base_cpu_s[resting]} s" "of CPU"
    for state in charging flying; do
        r=$(ratio "${cpu_s[$state]}" "${base_cpu_s[$state]}")
        verdict "CPU $state, game / baseline, same ${seconds_of[$state]} s" "$r" "<= 1.0" \
            "$(at_most "$r" 1.0)"
        report "  game, baseline" "${cpu_s[$state]} s, ${base_cpu_s[$state]} s" "of CPU"
    done
    for state in title finished "back at the title"; do
        verdict "CPU seconds over ${seconds_of[$state]} s, $state" "${cpu_s[$state]} s" "0.00 s" \
            "$(at_most "${cpu_s[$state]}" 0.005)"
    done
    rss_ratio=$(ratio "$game_rss" "$base_rss")
    verdict "peak RSS after $rounds rounds, game / baseline" "$rss_ratio" "<= 1.10" \
        "$(at_most "$rss_ratio" 1.10)"
    report "  game, baseline VmHWM" "$game_rss, $base_rss kB"
fi

if wanted wayland; then
    echo
    echo "== The game on Wayland beside the game on X11, in the same seconds"
    launch "$game"
    x11_pid=$pid
    x11_window=$window
    launch_on_wayland "$game"
    wl_pid=$pid
    sleep 1
    x_title_rss=$(rss_kb "$x11_pid")
    wl_title_rss=$(rss_kb "$wl_pid")
    # START and JUMP by the keyboard: Space on the focused main button.
    window=$x11_window
    space
    on_wayland wtype -s 150 -k space
    sleep 0.3
    space
    on_wayland wtype -s 150 -k space
    sleep 0.5
    # Plain Qt doing the same visible work on both, in the same seconds, for what the platforms
    # themselves cost.
    launch "$baseline" --charge
    x11_base=$pid
    launch_on_wayland "$baseline" --charge
    wl_base=$pid
    sleep 1
    read -r x_cpu x_wakes wl_cpu wl_wakes x_base_cpu _ wl_base_cpu _ \
        < <(sample "$wayland_seconds" 3 "$x11_pid" "$wl_pid" "$x11_base" "$wl_base")
    wl_ratios=$(window_ratios "$wl_pid" "$wl_base")
    echo "charging, $wayland_seconds s: game X11 $x_cpu s, Wayland $wl_cpu s;" \
        "plain Qt X11 $x_base_cpu s, Wayland $wl_base_cpu s of CPU"
    x_rss=$(peak_rss_kb "$x11_pid")
    wl_rss=$(peak_rss_kb "$wl_pid")
    for each in "$x11_pid" "$wl_pid" "$x11_base" "$wl_base"; do finish "$each"; done

    wl_rss_ratio=$(ratio "$wl_rss" "$x_rss")
    verdict "Wayland / X11 peak RSS, charging" "$wl_rss_ratio" "<= 1.10" \
        "$(at_most "$wl_rss_ratio" 1.10)"
    report "  X11, Wayland VmHWM" "$x_rss, $wl_rss kB"
    report "  at the title: X11, Wayland VmRSS" "$x_title_rss, $wl_title_rss kB"
    # What the game costs on Wayland is held against plain Qt doing the same visible work there
    # in the same seconds: Qt's Wayland platform costs more than its X11 one whatever the
    # program, and the game cannot change that.
    # Three windows, and the median of their ratios, which a burst of other work on the machine
    # in one of them cannot move.
    wl_cpu_ratio=$(median <<<"$wl_ratios")
    verdict "CPU charging on Wayland, game / plain Qt, same seconds, median of 3 windows" \
        "$wl_cpu_ratio" "<= 1.10" "$(at_most "$wl_cpu_ratio" 1.10)"
    report "  each window of $((wayland_seconds / 3)) s" "$(echo $wl_ratios)"
    report "  game, plain Qt" "$wl_cpu s, $wl_base_cpu s" "of CPU"
    report "  CPU charging, Wayland / X11: game, plain Qt" \
        "$(ratio "$wl_cpu" "$x_cpu"), $(ratio "$wl_base_cpu" "$x_base_cpu")"
    report "  wake-ups/s charging: game on X11, on Wayland" \
        "$(per_second "$x_wakes" "$wayland_seconds"), $(per_second "$wl_wakes" "$wayland_seconds")"
fi

if wanted cadence; then
    echo
    echo "== Gauge cadence, $cadence_repeats times $cadence_cycles cycles of a live window charging (X11)"
    # Each time, in the same seconds: the game; a plain Qt window repainting the same boxes, the
    # floor that the display server and Qt set; a bare timer in a windowless process, to tell a
    # busy machine from both.
    for ((repeat = 1; repeat <= cadence_repeats; ++repeat)); do
        "$cadence_probe" --bare "$cadence_cycles" >"$logs/bare.txt" &
        bare_pid=$!
        "$cadence_probe" --plain "$cadence_cycles" >"$logs/plain.txt" 2>/dev/null &
        plain_pid=$!
        "$cadence_probe" "$cadence_cycles" >"$logs/game.txt" 2>/dev/null
        wait "$bare_pid" "$plain_pid"
        cat "$logs/game.txt" "$logs/plain.txt" "$logs/bare.txt" | tee -a "$logs/cadence.txt"
        p99_ratios+=("$(ratio "$(field p99_dev_ms <"$logs/game.txt")" \
            "$(field plain_p99_dev_ms <"$logs/plain.txt")")")
    done
    cadence_median() { grep -o "\\b$1=[^ ]*" "$logs/cadence.txt" | cut -d= -f2 | median; }
    p99_ratio=$(printf '%s\n' "${p99_ratios[@]}" | median)
    # A tick that comes late is the event loop stalling when the timer is due. The plain window
    # stalls as it paints and talks to the X server; the game may stall no more than that.
    verdict "gauge tick p99 deviation, game / plain Qt window, same seconds" "$p99_ratio" \
        "<= 1.50" "$(at_most "$p99_ratio" 1.50)"
    report "  the ratio in each of the $cadence_repeats runs" "$(IFS=' '; echo "${p99_ratios[*]}")"
    report "  game, plain Qt window, bare timer" \
        "$(cadence_median p99_dev_ms), $(cadence_median plain_p99_dev_ms), $(cadence_median bare_p99_dev_ms) ms" \
        "p99 deviation, medians"
    mean_tick=$(cadence_median mean_ms)
    bare_mean=$(cadence_median bare_mean_ms)
    mean_off=$(awk -v a="$mean_tick" -v b="$bare_mean" 'BEGIN { printf "%.2f", 100 * (a - b) / b }')
    verdict "gauge tick mean period, off the bare timer's" "$mean_off%" "within 0.5%" \
        "$(at_most "${mean_off#-}" 0.5)"
    report "  game, bare timer" "$mean_tick, $bare_mean ms" "mean period, medians"
fi

# The table, on the terminal and, after a whole run, in bench/results.md.
table() {
    local row figure measured budget word
    echo "| figure | measured | budget | verdict |"
    echo "| --- | --- | --- | --- |"
    for row in "${rows[@]}"; do
        IFS='|' read -r figure measured budget word <<<"$row"
        echo "| $figure | $measured | ${budget:-for information} | ${word:-} |"
    done
}
echo
table
echo
if [ ${#parts[@]} -eq ${#all_parts[@]} ]; then
    version() { dpkg-query -W -f='${Version}' "$@" 2>/dev/null | head -n1; }
    {
        echo "# Performance figures of the day"
        echo
        echo "Written by \`bench/run.sh\` (see README.md, Performance): every figure beside its"
        echo "budget, on a private Xvfb and a private headless sway."
        echo
        echo "- date: $(date -u +%Y-%m-%d)"
        echo "- machine: $(nproc) cores, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -n1), Linux $(uname -r)"
        echo "- Debian $(cat /etc/debian_version); Qt $(version libqt6core6t64 libqt6core6)," \
            "sway $(version sway), Google Benchmark $(version libbenchmark-dev)," \
            "hyperfine $(version hyperfine), sysstat $(version sysstat)"
        echo "- $missed budgets missed"
        echo
        table
    } >bench/results.md
    echo "Wrote bench/results.md."
fi
if [ "$missed" -eq 0 ]; then
    echo "All budgets met."
else
    echo "Budgets missed: $missed."
fi
rm -rf "$logs"
[ "$missed" -eq 0 ]
