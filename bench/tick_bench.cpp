// Benchmarks of one timer tick: the round's logic alone, and the window's handler with its repaint.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/scenes.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace zepa::bench {

namespace {

// Ticks played untimed before measuring, to find what each tick paints. A gauge cycle is
// sampled whole, from its first segment to the tick that wraps it.
constexpr int GaugeCycle = 18;
constexpr int BlinkSampleTicks = 2;
constexpr int SingleSampleTicks = 1;

// Ticks whose every iteration also delivers a repaint, or starts a new round, run a fixed
// number of times: the untimed part dwarfs the timed one.
constexpr benchmark::IterationCount WindowTickIterations = 20000;
constexpr benchmark::IterationCount RestartIterations = 1000;

// The start block's top pixel row under the landing jumper's lower corners, in units.
constexpr float LandingProbeLeft = 440;
constexpr float LandingProbeRight = 480;
constexpr float StartBlockTop = 3100;

// What a kind of tick does to the picture, summed over sample ticks.
struct TickArea {
    long long filled = 0;  // pixels the surface recorded as painted
    long long changed = 0; // pixels that really changed
    long long painted = 0; // pixels the surface view repainted
    int ticks = 0;

    void report(benchmark::State& state, bool window) const {
        const auto perTick = [&](long long total) {
            return benchmark::Counter(static_cast<double>(total) / ticks);
        };
        if (window)
            state.counters["painted_px"] = perTick(painted);
        else
            state.counters["filled_px"] = perTick(filled);
        state.counters["changed_px"] = perTick(changed);
    }
};

// Plays sample ticks of the round alone and records what each one painted.
template <typename Prepare, typename Tick>
TickArea sampleLogic(LogicScene& scene, int ticks, Prepare prepare, Tick tick) {
    TickArea area;
    for (int i = 0; i < ticks; ++i) {
        prepare();
        scene.surface.takeDirty();
        const QImage before = scene.surface.image().copy();
        tick();
        area.filled += bench::area(scene.surface.takeDirty());
        area.changed += changedPixels(before, scene.surface.image());
        ++area.ticks;
    }
    return area;
}

// Plays sample ticks through the window and records what its surface view repainted.
template <typename Prepare, typename Tick>
TickArea sampleWindow(WindowScene& scene, int ticks, Prepare prepare, Tick tick) {
    TickArea area;
    for (int i = 0; i < ticks; ++i) {
        prepare();
        scene.deliverPaints();
        const QImage before = scene.form().surface().image().copy();
        tick();
        area.painted += bench::area(scene.deliverPaints());
        area.changed += changedPixels(before, scene.form().surface().image());
        ++area.ticks;
    }
    return area;
}

// The round's logic for one tick, and the hand-over of the changed rectangles that the window
// asks for after every tick. The phase carries on from tick to tick.
template <typename Prepare, typename Tick>
void logicTick(benchmark::State& state, LogicScene& scene, int sampleTicks, Prepare prepare,
               Tick tick) {
    sampleLogic(scene, sampleTicks, prepare, tick).report(state, false);
    for (auto _ : state) {
        prepare();
        tick();
        benchmark::DoNotOptimize(scene.surface.takeDirty());
    }
}

// The window's timer handler: the round's logic, the controls brought in line and the repaint
// requested. The repaint itself is delivered untimed after each tick, as the event loop would.
template <typename Prepare, typename Tick>
void windowTick(benchmark::State& state, WindowScene& scene, int sampleTicks, Prepare prepare,
                Tick tick) {
    sampleWindow(scene, sampleTicks, prepare, tick).report(state, true);
    std::vector<double> timings;
    timings.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        prepare();
        scene.deliverPaints();
        timeByHand(state, timings, tick);
        scene.deliverPaints();
    }
    reportMedian(state, timings);
}

constexpr auto Nothing = [] {};

void RoundGaugeTick(benchmark::State& state) {
    LogicScene scene;
    startCharging(scene.round);
    for (int tick = 0; tick < GaugeCycle; ++tick)
        scene.round.gaugeTick();
    logicTick(state, scene, GaugeCycle, Nothing, [&] { scene.round.gaugeTick(); });
}

void RoundBlinkTick(benchmark::State& state) {
    LogicScene scene;
    startRound(scene.round);
    logicTick(state, scene, BlinkSampleTicks, Nothing, [&] { scene.round.motionTick(); });
}

void RoundFlightTick(benchmark::State& state) {
    LogicScene scene;
    startRound(scene.round);
    logicTick(
        state, scene, SingleSampleTicks, [&] { putInMidAir(scene.round); },
        [&] { scene.round.motionTick(); });
}

void RoundLandingTick(benchmark::State& state) {
    // A landing paints the jumper over the platform pixels it probed; the three of them are
    // painted green again before each tick, which the figure includes.
    LogicScene scene;
    startRound(scene.round);
    logicTick(
        state, scene, SingleSampleTicks,
        [&] {
            scene.surface.FilledBox(LandingProbeLeft, StartBlockTop, LandingProbeRight,
                                    StartBlockTop, paletteColour(Green));
            putAboveStartBlock(scene.round);
        },
        [&] { scene.round.motionTick(); });
}

void WindowGaugeTick(benchmark::State& state) {
    WindowScene scene;
    scene.restartRound();
    scene.form().Command1_Click();
    for (int tick = 0; tick < GaugeCycle; ++tick)
        scene.form().Timer1_Timer();
    windowTick(state, scene, GaugeCycle, Nothing, [&] { scene.form().Timer1_Timer(); });
}

void WindowBlinkTick(benchmark::State& state) {
    WindowScene scene;
    scene.restartRound();
    windowTick(state, scene, BlinkSampleTicks, Nothing, [&] { scene.form().Timer2_Timer(); });
}

void WindowFlightTick(benchmark::State& state) {
    WindowScene scene;
    scene.restartRound();
    windowTick(
        state, scene, SingleSampleTicks, [&] { putInMidAir(scene.round()); },
        [&] { scene.form().Timer2_Timer(); });
}

void WindowLandingTick(benchmark::State& state) {
    WindowScene scene;
    windowTick(
        state, scene, SingleSampleTicks,
        [&] {
            scene.restartRound();
            putAboveStartBlock(scene.round());
        },
        [&] { scene.form().Timer2_Timer(); });
}

const bool Registered = [] {
    benchmark::RegisterBenchmark("Round/GaugeTick", RoundGaugeTick);
    benchmark::RegisterBenchmark("Round/BlinkTick", RoundBlinkTick);
    benchmark::RegisterBenchmark("Round/FlightTick", RoundFlightTick);
    benchmark::RegisterBenchmark("Round/LandingTick", RoundLandingTick);
    benchmark::RegisterBenchmark("Form1/GaugeTick", WindowGaugeTick)
        ->UseManualTime()
        ->Iterations(WindowTickIterations);
    benchmark::RegisterBenchmark("Form1/BlinkTick", WindowBlinkTick)
        ->UseManualTime()
        ->Iterations(WindowTickIterations);
    benchmark::RegisterBenchmark("Form1/FlightTick", WindowFlightTick)
        ->UseManualTime()
        ->Iterations(WindowTickIterations);
    benchmark::RegisterBenchmark("Form1/LandingTick", WindowLandingTick)
        ->UseManualTime()
        ->Iterations(RestartIterations);
    return true;
}();

} // namespace

} // namespace zepa::bench
