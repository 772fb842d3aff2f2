// Benchmarks of wiping the surface with its labels, and of painting the whole window at three
// densities.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/scenes.h"

#include <QImage>
#include <QSizeF>

#include <benchmark/benchmark.h>

#include <string>

namespace zepa::bench {

namespace {

// As the return to the title calls it: the wipe, then the title's labels painted back on.
void ClearSurfaceWithLabels(benchmark::State& state) {
    WindowScene scene;
    for (auto _ : state) {
        scene.form.round().GameState = GameStateValue::Finished;
        scene.form.round().click(DefaultLevel);
    }
}

// The whole window with its controls rendered into a picture of the given density: an ordinary
// screen, a desktop at 150% where each device pixel is worked out from the game pixels under it,
// and a HiDPI one.
void PaintWindow(benchmark::State& state, double ratio) {
    WindowScene scene;
    QImage target((QSizeF(scene.form.size()) * ratio).toSize(), QImage::Format_RGB32);
    target.setDevicePixelRatio(ratio);
    for (auto _ : state) {
        scene.form.render(&target);
        benchmark::ClobberMemory();
    }
}

} // namespace

void registerPaintBenchmarks() {
    benchmark::RegisterBenchmark("ClearSurface/WithLabels", ClearSurfaceWithLabels);
    for (const char* ratio : {"1", "1.5", "2"})
        benchmark::RegisterBenchmark(("Paint/Window/dpr:" + std::string(ratio)).c_str(),
                                     PaintWindow, std::stod(ratio));
}

} // namespace zepa::bench
