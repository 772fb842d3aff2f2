// Benchmarks of laying a course for each level, and of the whole start of a round around it.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/scenes.h"

#include "course/course_builder.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace zepa::bench {

namespace {

// Each START click is followed, untimed, by a return to the title and a full repaint.
constexpr benchmark::IterationCount WindowStartIterations = 1000;

const QString LevelNames[] = {QStringLiteral("EASY"), QStringLiteral("NORMAL"),
                              QStringLiteral("DIFFICULT"), QStringLiteral("MANIA")};

// The course alone. It is laid again and again on the same field: every course wipes its mark
// row when done, and painting costs the same whatever lies underneath, so each call does the
// work of a course on a fresh field.
void BuildCourseFor(benchmark::State& state, const QString& level) {
    LogicScene scene;
    startRound(scene.round, level);
    const std::int16_t platforms = Round::platformCountFor(level);
    for (auto _ : state)
        BuildCourse(scene.surface, platforms, scene.random);
    state.counters["platforms"] = platforms;
}

// Everything a START click does to the round: the title wiped with its labels, the field
// painted, the course laid and the jumper placed; on the window's own surface and labels.
void StartRoundFor(benchmark::State& state, const QString& level) {
    WindowScene scene;
    Round& round = scene.round();
    for (auto _ : state) {
        round.GameState = GameStateValue::Title;
        round.click(level);
    }
}

// The START click through the window: the round's start, the title's controls hidden and the
// whole picture's repaint requested.
void WindowStartRound(benchmark::State& state) {
    WindowScene scene;
    std::vector<double> timings;
    timings.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        timeByHand(state, timings, [&] { scene.form().Command1_Click(); });
        scene.deliverPaints();
        scene.round().GameState = GameStateValue::Finished;
        scene.form().Command1_Click();
        scene.deliverPaints();
    }
    reportMedian(state, timings);
}

const bool Registered = [] {
    for (const QString& level : LevelNames) {
        const std::string name = level.toStdString();
        benchmark::RegisterBenchmark(std::string("BuildCourse/").append(name).c_str(),
                                     BuildCourseFor, level);
        benchmark::RegisterBenchmark(std::string("StartRound/").append(name).c_str(), StartRoundFor,
                                     level);
    }
    benchmark::RegisterBenchmark("Form1/StartRound", WindowStartRound)
        ->UseManualTime()
        ->Iterations(WindowStartIterations);
    return true;
}();

} // namespace

} // namespace zepa::bench
