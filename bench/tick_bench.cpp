// Benchmarks of one timer tick: the round's logic alone, and the window's handler with the
// repaint it asks for.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/scenes.h"

#include <benchmark/benchmark.h>

#include <string>

namespace zepa::bench {

namespace {

// A kind of tick: the phase it comes in, what is set again before each one so that every tick
// does the same work, and which of the two timers it is.
struct TickKind {
    const char* name;
    void (*phase)(Round&);
    void (*before)(Round&);
    bool gauge;
};

void tick(Round& round, bool gauge) {
    if (gauge)
        round.gaugeTick();
    else
        round.motionTick();
}

void RoundTick(benchmark::State& state, const TickKind& kind) {
    LogicScene scene;
    kind.phase(scene.round);
    for (auto _ : state) {
        kind.before(scene.round);
        tick(scene.round, kind.gauge);
        benchmark::DoNotOptimize(scene.surface.takeDirty());
    }
}

// The whole of a tick as the event loop sees it: the handler, the controls brought in line, and
// the repaint of what changed.
void WindowTick(benchmark::State& state, const TickKind& kind) {
    WindowScene scene;
    kind.phase(scene.form.round());
    for (auto _ : state) {
        kind.before(scene.form.round());
        if (kind.gauge)
            scene.form.Timer1_Timer();
        else
            scene.form.Timer2_Timer();
        WindowScene::deliverPaints();
    }
}

// A landing also wipes the gauge; the start block's pixels it probed are painted green again
// before each tick, which the figure includes.
void RoundLandingTick(benchmark::State& state) {
    LogicScene scene;
    startRound(scene.round);
    for (auto _ : state) {
        scene.surface.FilledBox(440, 3100, 480, 3100, paletteColour(Green));
        putAboveStartBlock(scene.round);
        scene.round.motionTick();
        benchmark::DoNotOptimize(scene.surface.takeDirty());
    }
}

} // namespace

void registerTickBenchmarks() {
    const auto start = [](Round& round) { startRound(round); };
    const auto nothing = [](Round&) {};
    for (const TickKind kind : {TickKind{"GaugeTick", startCharging, nothing, true},
                                TickKind{"BlinkTick", start, nothing, false},
                                TickKind{"FlightTick", start, putInMidAir, false}}) {
        benchmark::RegisterBenchmark(("Round/" + std::string(kind.name)).c_str(), RoundTick, kind);
        benchmark::RegisterBenchmark(("Form1/" + std::string(kind.name)).c_str(), WindowTick, kind);
    }
    benchmark::RegisterBenchmark("Round/LandingTick", RoundLandingTick);
}

} // namespace zepa::bench
