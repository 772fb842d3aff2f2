// Benchmarks of laying a course for each level, and of the whole start of a round around it.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/scenes.h"

#include "course/course_builder.h"

#include <benchmark/benchmark.h>

#include <string>

namespace zepa::bench {

namespace {

// The course alone, laid again and again on the same field: each course wipes its mark row when
// done, and painting costs the same whatever lies underneath.
void BuildCourseFor(benchmark::State& state, std::string_view level) {
    LogicScene scene;
    startRound(scene.round, level);
    const std::int16_t platforms = Round::platformCountFor(level);
    for (auto _ : state)
        BuildCourse(scene.surface, platforms, scene.random);
}

// Everything a START click does to the round on the window's own surface and labels: the title
// wiped, the field painted, the course laid and the jumper placed.
void StartRoundFor(benchmark::State& state, std::string_view level) {
    WindowScene scene;
    for (auto _ : state)
        startRound(scene.form.round(), level);
}

} // namespace

void registerCourseBenchmarks() {
    for (const char* level : {"EASY", "NORMAL", "DIFFICULT", "MANIA"}) {
        const std::string_view name = level;
        benchmark::RegisterBenchmark(("BuildCourse/" + std::string(level)).c_str(), BuildCourseFor,
                                     name);
        benchmark::RegisterBenchmark(("StartRound/" + std::string(level)).c_str(), StartRoundFor,
                                     name);
    }
}

} // namespace zepa::bench
