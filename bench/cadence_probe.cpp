// Runs a live game window in Charging and reports the rhythm of the gauge timer's ticks.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
//
//   zepa_cadence_probe [CYCLES]          the game, and a bare timer in the same event loop
//   zepa_cadence_probe --bare [CYCLES]   a bare timer alone, in a process without a window
//   zepa_cadence_probe --plain [CYCLES]  the 30 ms timer of a plain Qt window repainting the
//                                        boxes a charging gauge repaints
//
// The bare 30 ms timers are of the same kind as the game's. Where the game's ticks and the bare
// timer beside them stray alike, the event loop stalled; where a bare timer in another process
// strays too, the machine did; where the plain window's ticks stray as much, painting on this
// display server did.
#include "bench/plain_window.h"
#include "game/game_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int TargetTickMs = 30;
constexpr int TicksPerCycle = 18;
constexpr int DefaultCycles = 100;
// The gauge settles into its 30 ms rhythm after the first tick; one cycle more is discarded.
constexpr int WarmUpTicks = TicksPerCycle;
// The window is given this long to come up before the round starts.
constexpr int SettleMs = 500;
constexpr double P99 = 0.99;

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Prints the rhythm of a series of ticks as key=value pairs, each key prefixed.
void report(const char* prefix, std::vector<Clock::time_point> ticks) {
    if (ticks.size() < 2)
        return;
    std::vector<double> intervals;
    std::vector<double> deviations;
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        intervals.push_back(milliseconds(ticks[i] - ticks[i - 1]));
        deviations.push_back(std::abs(intervals.back() - TargetTickMs));
    }
    std::sort(deviations.begin(), deviations.end());
    const auto count = static_cast<double>(intervals.size());
    const double elapsed = milliseconds(ticks.back() - ticks.front());
    const auto p99Index = static_cast<std::size_t>(std::ceil(P99 * count)) - 1;
    std::printf("%sticks=%zu %scycles=%.1f %selapsed_ms=%.1f %sdrift_ms=%.1f %smean_ms=%.3f "
                "%sp99_dev_ms=%.3f %smax_dev_ms=%.3f\n",
                prefix, intervals.size(), prefix, count / TicksPerCycle, prefix, elapsed, prefix,
                elapsed - count * TargetTickMs, prefix, elapsed / count, prefix,
                deviations[p99Index], prefix, deviations.back());
}

std::size_t ticksFor(int cycles) {
    return static_cast<std::size_t>(WarmUpTicks + cycles * TicksPerCycle + 1);
}

int bareTimer(int argc, char* argv[], int cycles) {
    QCoreApplication app(argc, argv);
    const std::size_t wanted = ticksFor(cycles);
    std::vector<Clock::time_point> ticks;
    ticks.reserve(wanted);
    QTimer bare;
    bare.setTimerType(Qt::PreciseTimer);
    QObject::connect(&bare, &QTimer::timeout, &app, [&] {
        ticks.push_back(Clock::now());
        if (ticks.size() == wanted)
            QCoreApplication::quit();
    });
    bare.start(TargetTickMs);
    QCoreApplication::exec();
    ticks.erase(ticks.begin(), ticks.begin() + WarmUpTicks);
    report("bare_", ticks);
    return 0;
}

int plainWindow(int argc, char* argv[], int cycles) {
    QApplication app(argc, argv);
    const std::size_t wanted = ticksFor(cycles);
    std::vector<Clock::time_point> ticks;
    ticks.reserve(wanted);
    zepa::bench::PlainWindow window;
    QObject::connect(&window.gaugeTimer(), &QTimer::timeout, &app, [&] {
        ticks.push_back(Clock::now());
        if (ticks.size() == wanted)
            QApplication::quit();
    });
    window.show();
    QTimer::singleShot(SettleMs, &window, [&] { window.charge(); });
    QApplication::exec();
    ticks.erase(ticks.begin(), ticks.begin() + WarmUpTicks);
    report("plain_", ticks);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    const bool bareOnly = argc > 1 && std::strcmp(argv[1], "--bare") == 0;
    const bool plainOnly = argc > 1 && std::strcmp(argv[1], "--plain") == 0;
    const int cyclesArgument = bareOnly || plainOnly ? 2 : 1;
    const int cycles =
        argc > cyclesArgument ? std::max(1, std::atoi(argv[cyclesArgument])) : DefaultCycles;
    if (bareOnly)
        return bareTimer(argc, argv, cycles);
    if (plainOnly)
        return plainWindow(argc, argv, cycles);

    QApplication app(argc, argv);
    const std::size_t wanted = ticksFor(cycles);

    zepa::Form1 form;
    form.show();

    std::vector<Clock::time_point> gauge;
    std::vector<Clock::time_point> reference;
    gauge.reserve(wanted);
    reference.reserve(2 * wanted);
    QObject::connect(&form.gaugeTimer(), &QTimer::timeout, &app, [&] {
        // Only ticks of a charging gauge count: the round starts a moment after the window.
        if (form.round().GameState != zepa::GameStateValue::Charging)
            return;
        gauge.push_back(Clock::now());
        if (gauge.size() == wanted)
            QApplication::quit();
    });
    QTimer bare;
    bare.setTimerType(Qt::PreciseTimer);
    QObject::connect(&bare, &QTimer::timeout, &app, [&] { reference.push_back(Clock::now()); });

    // START, then JUMP: the gauge fills and empties until the program ends.
    QTimer::singleShot(SettleMs, &form, [&] {
        form.Command1_Click();
        form.Command1_Click();
        bare.start(TargetTickMs);
    });
    QApplication::exec();

    gauge.erase(gauge.begin(), gauge.begin() + WarmUpTicks);
    reference.erase(reference.begin(),
                    reference.begin() + std::min<std::size_t>(WarmUpTicks, reference.size()));
    report("", gauge);
    report("reference_", reference);
    return 0;
}
