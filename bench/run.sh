#!/usr/bin/env bash
# Builds the game, its benchmarks and the baseline window, measures everything on a private Xvfb
# and prints each figure beside its budget; exits non-zero when a budget is missed.
#
#   bench/run.sh                      everything, a few minutes
#   STARTUP_RUNS=60 CADENCE_CYCLES=200 bench/run.sh    longer, steadier runs
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-bench
startup_runs=${STARTUP_RUNS:-30}
cadence_cycles=${CADENCE_CYCLES:-100}
idle_seconds=${IDLE_SECONDS:-10}

if [ "${1:-}" != --on-display ]; then
    scripts/deps.sh test
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DZEPA_BUILD_BENCHMARKS=ON >/dev/null
    cmake --build "$build" -j 2 --target zepa-game zepa_bench zepa_baseline zepa_cadence_probe \
        zepa_window_probe zepa_wakeup_floor
    # One private X server for every whole-program figure; the script goes on inside it. The
    # screen is large enough that the centred game and the baseline at the top left never overlap.
    exec xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp" "$0" --on-display
fi

game=$build/zepa-game
baseline=$build/bench/zepa_baseline
probe=$build/bench/zepa_window_probe
logs=$(mktemp -d /tmp/zepa-bench-XXXXXX)
# Qt looks for a private runtime folder; one for all programs keeps them alike and quiet.
export XDG_RUNTIME_DIR=$logs
unset QT_QPA_PLATFORM QT_SCALE_FACTOR

# The game's main button, and what a player waits for, in window pixels and seconds.
main_button=(90 248)
rounds=5
max_jumps=20
charge_seconds=0.15
flight_timeout=15
result_text_pixels=20

started=()
cleanup() {
    for each in "${started[@]}"; do
        kill "$each" 2>/dev/null || true
    done
}
trap cleanup EXIT

missed=0
summary=()
# verdict FIGURE MEASURED BUDGET-TEXT HOLDS(0|1)
verdict() {
    local word=met
    if [ "$4" != 1 ]; then
        word=MISSED
        missed=$((missed + 1))
    fi
    summary+=("$(printf '  %-52s %16s   %-22s %s' "$1" "$2" "$3" "$word")")
}
report() {
    summary+=("$(printf '  %-52s %16s   %-22s' "$1" "$2" "$3")")
}
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b) ? 1 : 0 }'; }
field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" | tail -n 1; }

# CPU time of every thread of a process so far, in nanoseconds, from the scheduler's accounts.
cpu_ns() {
    local total=0 ns rest
    for stat in /proc/"$1"/task/*/schedstat; do
        { read -r ns rest <"$stat"; } 2>/dev/null && total=$((total + ns))
    done
    echo "$total"
}
# Percentages of one core that two processes use over the same few seconds.
cpu_percents() {
    local a0 b0 t0 a1 b1 t1
    a0=$(cpu_ns "$1")
    b0=$(cpu_ns "$2")
    t0=$(date +%s%N)
    sleep "$3"
    a1=$(cpu_ns "$1")
    b1=$(cpu_ns "$2")
    t1=$(date +%s%N)
    awk -v a="$((a1 - a0))" -v b="$((b1 - b0))" -v t="$((t1 - t0))" \
        'BEGIN { printf "%.3f %.3f\n", 100 * a / t, 100 * b / t }'
}
peak_rss_kb() { awk '/^VmHWM:/ { print $2 }' /proc/"$1"/status; }

# Starts a program (with its arguments) in the background; sets pid and window.
launch() {
    "$@" >>"$logs/programs.log" 2>&1 &
    pid=$!
    started+=("$pid")
    window=$("$probe" window "$pid")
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
click() { xdotool mousemove --window "$window" "${main_button[0]}" "${main_button[1]}" click 1; }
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

echo "== Benchmarks (offscreen, the game's own work)"
bench_status=0
QT_QPA_PLATFORM=offscreen "$build/bench/zepa_bench" || bench_status=$?
[ "$bench_status" -le 1 ] || exit "$bench_status"
[ "$bench_status" -eq 0 ] || missed=$((missed + 1))

echo
echo "== Startup, exec to the painted window, $startup_runs alternating runs each"
startup=$("$probe" startup "$startup_runs" "$game" "$baseline" | tee "$logs/startup.log")
grep '^startup' <<<"$startup"
game_start=$(grep "^startup program=$game " <<<"$startup" | field painted_ms_median)
base_start=$(grep "^startup program=$baseline " <<<"$startup" | field painted_ms_median)
start_ratio=$(field startup_ratio <<<"$startup")
cpu_ratio=$(field cpu_ratio <<<"$startup")

echo
echo "== The game and the baseline side by side: idle, $rounds played rounds, a charging gauge"
launch "$game"
game_pid=$pid
game_window=$window
launch "$baseline"
base_pid=$pid
base_window=$window
sleep 1
# A loop that only wakes every 30 ms, without Qt, runs in the same seconds: the machine's floor.
"$build/bench/zepa_wakeup_floor" "$idle_seconds" >"$logs/floor.txt" &
floor_pid=$!
started+=("$floor_pid")
read -r title_cpu base_idle_cpu < <(cpu_percents "$game_pid" "$base_pid" "$idle_seconds")
floor_cpu=
wait "$floor_pid" && floor_cpu=$(field wakeup_floor_cpu_percent <"$logs/floor.txt")
if [ -z "$floor_cpu" ]; then
    echo "the wake-up loop printed no figure" >&2
    exit 2
fi
echo "idle ${idle_seconds} s: game at the title ${title_cpu}%, baseline ${base_idle_cpu}%," \
    "a bare 30 ms wake-up loop ${floor_cpu}% of a core"
window=$game_window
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
echo "VmHWM after $rounds rounds: game ${game_rss} kB, baseline (its button clicked) ${base_rss} kB"
finish "$base_pid"
# While the gauge charges, a baseline repaints the same boxes every tick, for the floor.
launch "$baseline" --repaint
base_pid=$pid
window=$game_window
click
sleep 0.3
click
sleep 0.5
read -r round_cpu base_round_cpu < <(cpu_percents "$game_pid" "$base_pid" "$idle_seconds")
echo "${idle_seconds} s: game charging ${round_cpu}%, baseline repainting the same boxes ${base_round_cpu}% of a core"
finish "$game_pid"
finish "$base_pid"

echo
echo "== Gauge cadence, a live window charging for $cadence_cycles cycles"
# A bare timer in a process of its own runs alongside, to tell a busy machine from the game.
"$build/bench/zepa_cadence_probe" --bare "$cadence_cycles" >"$logs/bare.txt" &
bare_pid=$!
cadence=$("$build/bench/zepa_cadence_probe" "$cadence_cycles")
wait "$bare_pid"
cadence+=$'\n'$(<"$logs/bare.txt")
echo "$cadence"

rss_ratio=$(awk -v a="$game_rss" -v b="$base_rss" 'BEGIN { printf "%.3f", a / b }')
mean_tick=$(field mean_ms <<<"$cadence")
p99_dev=$(field p99_dev_ms <<<"$cadence")
drift=$(field drift_ms <<<"$cadence")
reference_p99=$(field reference_p99_dev_ms <<<"$cadence")
bare_p99=$(field bare_p99_dev_ms <<<"$cadence")
bare_drift=$(field bare_drift_ms <<<"$cadence")

verdict "startup, game / baseline (medians, wall clock)" "$start_ratio" "<= 1.10" \
    "$(at_most "$start_ratio" 1.10)"
report "  game, exec to painted window" "${game_start} ms" "median"
report "  baseline, exec to painted window" "${base_start} ms" "median"
report "  CPU time to the painted window, game / baseline" "$cpu_ratio" "for comparison"
verdict "peak RSS after $rounds rounds, game / baseline" "$rss_ratio" "<= 1.10" \
    "$(at_most "$rss_ratio" 1.10)"
report "  game VmHWM / baseline VmHWM" "${game_rss} / ${base_rss} kB" ""
verdict "CPU at the title, ${idle_seconds} s" "${title_cpu}%" "<= 0.3%" \
    "$(at_most "$title_cpu" 0.3)"
report "  baseline idle with its 30 ms timer, same seconds" "${base_idle_cpu}%" "for comparison"
report "  a loop only waking every 30 ms, no Qt, same s." "${floor_cpu}%" "for comparison"
verdict "CPU in a round (gauge charging), ${idle_seconds} s" "${round_cpu}%" "<= 1%" \
    "$(at_most "$round_cpu" 1)"
report "  baseline repainting the same boxes, same seconds" "${base_round_cpu}%" "for comparison"
report "gauge tick, mean over $cadence_cycles cycles" "${mean_tick} ms" "30.0 ms"
verdict "  drift over the whole run" "${drift} ms" "under one tick (30 ms)" \
    "$(awk -v d="$drift" 'BEGIN { print (d > -30 && d < 30) ? 1 : 0 }')"
verdict "gauge tick, p99 deviation from 30 ms" "${p99_dev} ms" "<= 2 ms" \
    "$(at_most "$p99_dev" 2)"
report "  bare 30 ms timer in the same loop, p99 deviation" "${reference_p99} ms" "for comparison"
report "  bare 30 ms timer in another process, p99 dev." "${bare_p99} ms" "for comparison"
report "  bare 30 ms timer in another process, drift" "${bare_drift} ms" "for comparison"

echo
echo "Whole-program figures (Xvfb, this machine)"
printf '  %-52s %16s   %-22s\n' figure measured budget
printf '%s\n' "${summary[@]}"
echo
if [ "$missed" -eq 0 ]; then
    echo "All budgets met."
else
    echo "Budgets missed: $missed (the benchmark table above counts as one)."
fi
rm -rf "$logs"
[ "$missed" -eq 0 ]
