// Benchmarks of wiping the surface with its labels, and of painting the window at two densities.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/scenes.h"

#include "game/surface_view.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <benchmark/benchmark.h>

#include <string>

namespace zepa::bench {

namespace {

// The density of an ordinary screen, a desktop at 150% (each device pixel worked out from the
// game pixels under it), and a HiDPI one that shows each game pixel as 2 x 2.
constexpr double DevicePixelRatios[] = {1, 1.5, 2};

// ClearSurface as the return to the title calls it: the wipe, then the title, the LEVEL label
// and the credit painted back on. On the window's own surface, so the labels are the game's.
void ClearSurfaceWithLabels(benchmark::State& state) {
    WindowScene scene;
    Round& round = scene.round();
    for (auto _ : state) {
        round.GameState = GameStateValue::Finished;
        round.click(DefaultLevel);
    }
}

// The wipe alone, on a surface without labels.
void ClearSurfaceBare(benchmark::State& state) {
    LogicScene scene;
    for (auto _ : state)
        scene.surface.ClearSurface();
}

// Renders a widget with its children into a picture of the given density, as a repaint of the
// whole window would.
void paintAt(benchmark::State& state, QWidget& widget, double ratio) {
    QImage target((QSizeF(widget.size()) * ratio).toSize(), QImage::Format_RGB32);
    target.setDevicePixelRatio(ratio);
    for (auto _ : state) {
        widget.render(&target);
        benchmark::ClobberMemory();
    }
    state.counters["device_px"] = static_cast<double>(target.width()) * target.height();
}

void PaintWindow(benchmark::State& state, double ratio) {
    WindowScene scene;
    paintAt(state, scene.form(), ratio);
}

void PaintSurfaceView(benchmark::State& state, double ratio) {
    WindowScene scene;
    paintAt(state, scene.view(), ratio);
}

const bool Registered = [] {
    benchmark::RegisterBenchmark("ClearSurface/WithLabels", ClearSurfaceWithLabels);
    benchmark::RegisterBenchmark("ClearSurface/Bare", ClearSurfaceBare);
    for (const double ratio : DevicePixelRatios) {
        const std::string suffix =
            std::string("/dpr:").append(QString::number(ratio).toStdString());
        benchmark::RegisterBenchmark(("Paint/Window" + suffix).c_str(), PaintWindow, ratio);
        benchmark::RegisterBenchmark(("Paint/SurfaceView" + suffix).c_str(), PaintSurfaceView,
                                     ratio);
    }
    return true;
}();

} // namespace

} // namespace zepa::bench
