#!/usr/bin/env bash
# Builds the game, its benchmarks and the baseline window, measures everything on a private Xvfb
# and a private headless Wayland compositor, and prints each figure beside its budget; exits
# non-zero when a budget is missed.
#
#   bench/run.sh                      everything, about five minutes
#   STARTUP_RUNS=60 CADENCE_CYCLES=200 STATE_SECONDS=20 bench/run.sh    longer, steadier runs
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-bench
startup_runs=${STARTUP_RUNS:-30}
cadence_cycles=${CADENCE_CYCLES:-100}
state_seconds=${STATE_SECONDS:-10}

if [ "${1:-}" != --on-display ]; then
    scripts/deps.sh test
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DZEPA_BUILD_BENCHMARKS=ON >/dev/null
    cmake --build "$build" -j 2 --target zepa-game zepa_bench zepa_baseline zepa_cadence_probe \
        zepa_window_probe
    # One private X server and one headless Wayland compositor for every whole-program figure;
    # the script goes on inside both. The X screen is large enough that the centred game and the
    # baseline at the top left never overlap.
    exec xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp" \
        scripts/headless-sway.sh --resolution 1024x768 -- "$0" --on-display
fi

game=$build/zepa-game
baseline=$build/bench/zepa_baseline
probe=$build/bench/zepa_window_probe
logs=$(mktemp -d /tmp/zepa-bench-XXXXXX)

# X11 programs run with a private runtime folder and never see the compositor; Wayland programs
# get the compositor's.
wayland_runtime=$XDG_RUNTIME_DIR
wayland_display=$WAYLAND_DISPLAY
export XDG_RUNTIME_DIR=$logs QT_QPA_PLATFORM=xcb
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

missed=0
summary=()
# verdict FIGURE MEASURED BUDGET-TEXT HOLDS(0|1)
verdict() {
    local word=met
    if [ "$4" != 1 ]; then
        word=MISSED
        missed=$((missed + 1))
    fi
    summary+=("$(printf '  %-54s %18s   %-26s %s' "$1" "$2" "$3" "$word")")
}
report() {
    summary+=("$(printf '  %-54s %18s   %-26s' "$1" "$2" "$3")")
}
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b) ? 1 : 0 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : (a > 0 ? 99 : 1) }'; }
field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" | tail -n 1; }

# CPU time of every thread of a process so far, in nanoseconds, from the scheduler's accounts.
cpu_ns() {
    local total=0 ns rest
    for stat in /proc/"$1"/task/*/schedstat; do
        { read -r ns rest <"$stat"; } 2>/dev/null && total=$((total + ns))
    done
    echo "$total"
}
# Wake-ups of every thread of a process so far: each time one went to sleep and was woken again.
wakeups() {
    local total=0 n
    for status in /proc/"$1"/task/*/status; do
        n=$(awk '/^voluntary_ctxt_switches:/ { print $2 }' "$status" 2>/dev/null) &&
            total=$((total + ${n:-0}))
    done
    echo "$total"
}
# A process's CPU and wake-ups at this moment: "NS WAKEUPS".
mark() { echo "$(cpu_ns "$1") $(wakeups "$1")"; }
now_ns() { date +%s%N; }
# Between two marks of a process over NS nanoseconds: "CPU-PERCENT WAKEUPS-PER-SECOND CPU-SECONDS".
between() {
    local cpu0 wake0 cpu1 wake1
    read -r cpu0 wake0 <<<"$1"
    read -r cpu1 wake1 <<<"$2"
    awk -v c="$((cpu1 - cpu0))" -v w="$((wake1 - wake0))" -v t="$3" \
        'BEGIN { printf "%.3f %.1f %.3f\n", 100 * c / t, 1e9 * w / t, c / 1e9 }'
}
# Processes over the same seconds: "CPU% WAKES/S CPU-S" of each in turn.
#   together SECONDS PID...
together() {
    local seconds=$1 t0 t1 each out=()
    shift
    local before=() after=()
    for each in "$@"; do before+=("$(mark "$each")"); done
    t0=$(now_ns)
    sleep "$seconds"
    for each in "$@"; do after+=("$(mark "$each")"); done
    t1=$(now_ns)
    for each in "${!before[@]}"; do
        out+=("$(between "${before[$each]}" "${after[$each]}" "$((t1 - t0))")")
    done
    echo "${out[*]}"
}
side_by_side() { together "$3" "$1" "$2"; }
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
    until swaymsg_tree | grep -q "\"pid\": $pid,"; do
        [ "$SECONDS" -lt "$deadline" ] || { echo "no Wayland window from $*" >&2; exit 2; }
        sleep 0.05
    done
}
swaymsg_tree() {
    env XDG_RUNTIME_DIR="$wayland_runtime" \
        SWAYSOCK="$(compgen -G "$wayland_runtime/sway-ipc.*.sock" | head -n1)" swaymsg -t get_tree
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

echo "== Benchmarks (offscreen, the game's own work)"
bench_status=0
QT_QPA_PLATFORM=offscreen "$build/bench/zepa_bench" || bench_status=$?
[ "$bench_status" -le 1 ] || exit "$bench_status"
[ "$bench_status" -eq 0 ] || missed=$((missed + 1))

echo
echo "== Startup, exec to the painted window, $startup_runs alternating runs each (X11)"
startup=$("$probe" startup "$startup_runs" "$game" "$baseline" | tee "$logs/startup.log")
grep '^startup' <<<"$startup"
game_start=$(grep "^startup program=$game " <<<"$startup" | field painted_ms_median)
base_start=$(grep "^startup program=$baseline " <<<"$startup" | field painted_ms_median)
start_ratio=$(field startup_ratio <<<"$startup")
cpu_ratio=$(field cpu_ratio <<<"$startup")

echo
echo "== Each state of a round, the game beside a baseline doing the same visible work (X11)"
launch "$game"
game_pid=$pid
game_window=$window
base_pid=
rebase
declare -A cpu wakes base_cpu base_wakes cpu_seconds
# measure STATE: the game and the baseline over the same seconds.
measure() {
    local g_cpu g_wakes g_s b_cpu b_wakes b_s
    read -r g_cpu g_wakes g_s b_cpu b_wakes b_s < <(side_by_side "$game_pid" "$base_pid" "$state_seconds")
    cpu[$1]=$g_cpu wakes[$1]=$g_wakes cpu_seconds[$1]=$g_s base_cpu[$1]=$b_cpu base_wakes[$1]=$b_wakes
    echo "$1, ${state_seconds} s: game ${g_wakes} wake-ups/s, ${g_cpu}% of a core (${g_s} s);" \
        "baseline ${b_wakes} wake-ups/s, ${b_cpu}%"
}
measure title
click # START
rebase --rest
measure resting
click # JUMP
rebase --charge
measure charging

# Flights are short, so the figures add up strong flights until there are enough seconds of
# them; a round that ends on the way is returned from and started again. The gauge is charging.
rebase --fly
flown_ns=0 game_flight=(0 0) base_flight=(0 0)
# Adds the difference of two marks to a running sum held in the named array.
add_marks() {
    local -n sum=$1
    local c0 w0 c1 w1
    read -r c0 w0 <<<"$2"
    read -r c1 w1 <<<"$3"
    sum=($((sum[0] + c1 - c0)) $((sum[1] + w1 - w0)))
}
while :; do
    deadline=$((SECONDS + 10))
    until [ "$(look | field yellow)" -ge "$strong_gauge_pixels" ]; do
        [ "$SECONDS" -lt "$deadline" ] || { echo "the gauge never showed a strong jump" >&2; exit 2; }
    done
    click # the launch
    g0=$(mark "$game_pid")
    b0=$(mark "$base_pid")
    t0=$(now_ns)
    ended=0
    await_flight && ended=1
    add_marks game_flight "$g0" "$(mark "$game_pid")"
    add_marks base_flight "$b0" "$(mark "$base_pid")"
    flown_ns=$((flown_ns + $(now_ns) - t0))
    # Enough seconds of flight, and the last one ended the round: on to the end of a round.
    [ "$flown_ns" -ge "$((state_seconds * 1000000000))" ] && [ "$ended" = 1 ] && break
    if [ "$ended" = 1 ]; then
        click # RETURN
        sleep 0.3
        click # START
        sleep 0.3
    fi
    sleep 0.2
    click # JUMP
done
per_flight() { # NS WAKEUPS -> CPU% WAKES/S
    awk -v c="$1" -v w="$2" -v t="$flown_ns" 'BEGIN { printf "%.3f %.1f\n", 100 * c / t, 1e9 * w / t }'
}
read -r "cpu[flying]" "wakes[flying]" <<<"$(per_flight "${game_flight[@]}")"
read -r "base_cpu[flying]" "base_wakes[flying]" <<<"$(per_flight "${base_flight[@]}")"
flown=$(awk -v t="$flown_ns" 'BEGIN { printf "%.1f", t / 1e9 }')
echo "flying, ${flown} s of flights: game ${wakes[flying]} wake-ups/s, ${cpu[flying]}% of a core;" \
    "baseline ${base_wakes[flying]} wake-ups/s, ${base_cpu[flying]}%"

# The last flight ended the round: "GAME OVER" or "CONGRATULATIONS!" shows.
rebase
measure finished
click # RETURN
sleep 0.3
measure "back at the title"

echo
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
echo "VmHWM after $rounds rounds: game ${game_rss} kB, baseline (its button clicked) ${base_rss} kB"
finish "$game_pid"
finish "$base_pid"
base_pid=

echo
echo "== The game on Wayland beside the game on X11, in the same seconds"
launch "$game"
x11_pid=$pid
x11_window=$window
launch_on_wayland "$game"
wl_pid=$pid
sleep 1
read -r x_title_cpu x_title_wakes x_title_s wl_title_cpu wl_title_wakes wl_title_s \
    < <(side_by_side "$x11_pid" "$wl_pid" "$state_seconds")
x_title_rss=$(rss_kb "$x11_pid")
wl_title_rss=$(rss_kb "$wl_pid")
echo "title, ${state_seconds} s: X11 ${x_title_wakes} wake-ups/s, ${x_title_s} s of CPU, ${x_title_rss} kB;" \
    "Wayland ${wl_title_wakes} wake-ups/s, ${wl_title_s} s of CPU, ${wl_title_rss} kB"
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
read -r x_charge_cpu x_charge_wakes _ wl_charge_cpu wl_charge_wakes _ \
    x_base_cpu x_base_wakes _ wl_base_cpu wl_base_wakes _ \
    < <(together "$state_seconds" "$x11_pid" "$wl_pid" "$x11_base" "$wl_base")
x_rss=$(peak_rss_kb "$x11_pid")
wl_rss=$(peak_rss_kb "$wl_pid")
echo "charging, ${state_seconds} s: X11 ${x_charge_wakes} wake-ups/s, ${x_charge_cpu}% of a core;" \
    "Wayland ${wl_charge_wakes} wake-ups/s, ${wl_charge_cpu}%"
echo "baseline --charge, same seconds: X11 ${x_base_wakes} wake-ups/s, ${x_base_cpu}%;" \
    "Wayland ${wl_base_wakes} wake-ups/s, ${wl_base_cpu}%"
echo "VmHWM: X11 ${x_rss} kB, Wayland ${wl_rss} kB"
for each in "$x11_pid" "$wl_pid" "$x11_base" "$wl_base"; do finish "$each"; done

echo
echo "== Gauge cadence, a live window charging for $cadence_cycles cycles (X11)"
# A bare timer in a process of its own runs alongside, to tell a busy machine from the game, and
# a plain Qt window repainting the same boxes, to tell the display server from the game.
"$build/bench/zepa_cadence_probe" --bare "$cadence_cycles" >"$logs/bare.txt" &
bare_pid=$!
"$build/bench/zepa_cadence_probe" --plain "$cadence_cycles" >"$logs/plain.txt" 2>/dev/null &
plain_pid=$!
cadence=$("$build/bench/zepa_cadence_probe" "$cadence_cycles")
wait "$bare_pid" "$plain_pid"
cadence+=$'\n'$(<"$logs/bare.txt")$'\n'$(<"$logs/plain.txt")
echo "$cadence"

rss_ratio=$(ratio "$game_rss" "$base_rss")
mean_tick=$(field mean_ms <<<"$cadence")
p99_dev=$(field p99_dev_ms <<<"$cadence")
drift=$(field drift_ms <<<"$cadence")
reference_mean=$(field reference_mean_ms <<<"$cadence")
reference_p99=$(field reference_p99_dev_ms <<<"$cadence")
bare_mean=$(field bare_mean_ms <<<"$cadence")
bare_p99=$(field bare_p99_dev_ms <<<"$cadence")
bare_drift=$(field bare_drift_ms <<<"$cadence")
plain_mean=$(field plain_mean_ms <<<"$cadence")
plain_p99=$(field plain_p99_dev_ms <<<"$cadence")

verdict "startup, game / baseline (medians, wall clock)" "$start_ratio" "<= 1.10" \
    "$(at_most "$start_ratio" 1.10)"
report "  game, exec to painted window" "${game_start} ms" "median"
report "  baseline, exec to painted window" "${base_start} ms" "median"
report "  CPU time to the painted window, game / baseline" "$cpu_ratio" "for comparison"
verdict "peak RSS after $rounds rounds, game / baseline" "$rss_ratio" "<= 1.10" \
    "$(at_most "$rss_ratio" 1.10)"
report "  game VmHWM / baseline VmHWM" "${game_rss} / ${base_rss} kB" ""

# Wake-ups per second: what the screen shows needs them, and nothing else may add any. The
# baseline doing the same work shows what Qt and X add; a wake-up a second of slack covers an
# X event that happens to fall in the window.
for state in title resting charging flying finished "back at the title"; do
    verdict "wake-ups/s, $state: game (baseline)" "${wakes[$state]} (${base_wakes[$state]})" \
        "<= baseline + 1" "$(at_most "${wakes[$state]}" "$(awk -v b="${base_wakes[$state]}" 'BEGIN { print b + 1 }')")"
done
for state in resting charging flying; do
    r=$(ratio "${cpu[$state]}" "${base_cpu[$state]}")
    verdict "CPU $state, game / baseline, same seconds" "$r" "<= 1.0" "$(at_most "$r" 1.0)"
    report "  game, baseline" "${cpu[$state]}%, ${base_cpu[$state]}%" "of a core"
done
for state in title finished "back at the title"; do
    verdict "CPU seconds over ${state_seconds} s, $state" "${cpu_seconds[$state]} s" "0.00 s" \
        "$(at_most "${cpu_seconds[$state]}" 0.005)"
done

mean_off=$(awk -v a="$mean_tick" -v b="$bare_mean" 'BEGIN { printf "%.2f", 100 * (a - b) / b }')
abs_mean_off=$(awk -v a="$mean_off" 'BEGIN { print (a < 0) ? -a : a }')
verdict "gauge tick mean, off the bare timer's" "${mean_off}%" "within 0.5%" \
    "$(at_most "$abs_mean_off" 0.5)"
report "  game, bare 30 ms timer in another process" "${mean_tick}, ${bare_mean} ms" "mean period"
p99_ratio=$(ratio "$p99_dev" "$bare_p99")
verdict "gauge tick p99 deviation / the bare timer's" "$p99_ratio" "<= 1.10" \
    "$(at_most "$p99_ratio" 1.10)"
report "  game, bare timer in another process" "${p99_dev}, ${bare_p99} ms" "p99 deviation"
report "  bare 30 ms timer in the game's own loop" "${reference_mean}, ${reference_p99} ms" \
    "mean, p99 deviation"
report "  drift over the run: game, bare timer" "${drift}, ${bare_drift} ms" "for comparison"
report "  plain Qt window repainting the same boxes" "${plain_mean}, ${plain_p99} ms" \
    "mean, p99 deviation"
report "  game / plain Qt window, p99 deviation" "$(ratio "$p99_dev" "$plain_p99")" \
    "what the game adds"

wl_rss_ratio=$(ratio "$wl_rss" "$x_rss")
verdict "Wayland / X11 peak RSS, charging" "$wl_rss_ratio" "<= 1.10" \
    "$(at_most "$wl_rss_ratio" 1.10)"
report "  X11, Wayland VmHWM" "${x_rss}, ${wl_rss} kB" ""
report "  at the title: X11, Wayland VmRSS" "${x_title_rss}, ${wl_title_rss} kB" ""
# What the game costs on Wayland is held against plain Qt doing the same visible work there in
# the same seconds: Qt's Wayland platform costs more than its X11 one whatever the program (the
# plain window's own ratio below shows how much), and the game cannot change that.
wl_cpu_ratio=$(ratio "$wl_charge_cpu" "$wl_base_cpu")
verdict "CPU charging on Wayland, game / plain Qt, same seconds" "$wl_cpu_ratio" "<= 1.10" \
    "$(at_most "$wl_cpu_ratio" 1.10)"
report "  game, plain Qt" "${wl_charge_cpu}%, ${wl_base_cpu}%" "of a core"
report "  game charging, same seconds: Wayland / X11" "$(ratio "$wl_charge_cpu" "$x_charge_cpu")" \
    "${x_charge_cpu}%, ${wl_charge_cpu}%"
report "  plain Qt charging, same seconds: Wayland / X11" "$(ratio "$wl_base_cpu" "$x_base_cpu")" \
    "${x_base_cpu}%, ${wl_base_cpu}%"
report "  wake-ups/s charging: X11, Wayland" "${x_charge_wakes}, ${wl_charge_wakes}" ""
report "  wake-ups/s, CPU s at the title: X11" "${x_title_wakes}, ${x_title_s} s" ""
report "  wake-ups/s, CPU s at the title: Wayland" "${wl_title_wakes}, ${wl_title_s} s" ""

echo
echo "Whole-program figures (Xvfb and headless sway, this machine)"
printf '  %-54s %18s   %-26s\n' figure measured budget
printf '%s\n' "${summary[@]}"
echo
if [ "$missed" -eq 0 ]; then
    echo "All budgets met."
else
    echo "Budgets missed: $missed (the benchmark table above counts as one)."
fi
rm -rf "$logs"
[ "$missed" -eq 0 ]
