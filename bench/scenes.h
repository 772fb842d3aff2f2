// Set-ups the benchmarks share: a round in a chosen phase, alone or inside a shown game window.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "course/random_source.h"
#include "drawing/surface.h"
#include "game/game_window.h"
#include "game/round.h"

#include <QImage>
#include <QObject>
#include <QRegion>
#include <QString>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace zepa {
class SurfaceView;
}

namespace zepa::bench {

// One fixed seed, so that every run of every benchmark plays on the same courses.
inline constexpr std::uint64_t Seed = 20240601;

inline constexpr int WindowPixels = DrawingSurface::Width * DrawingSurface::Height;

// The level the tick benchmarks play; the course benchmarks go through all four.
inline const QString DefaultLevel = QStringLiteral("NORMAL");

// Pixels covered by a region; QRegion keeps its rectangles disjoint.
long long area(const QRegion& region);

// Pixels that differ between two pictures of the surface.
long long changedPixels(const QImage& before, const QImage& after);

// Reports the median of single timings as the counter median_ns: a moment lost to another
// program cannot move it the way it moves the mean. Reorders the timings.
void reportMedian(benchmark::State& state, std::vector<double>& seconds);

// Times one call of the work on the wall clock, for a benchmark that keeps its own time: the
// timing is the iteration's time, and is kept for reportMedian.
template <typename Work>
void timeByHand(benchmark::State& state, std::vector<double>& seconds, Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto end = std::chrono::steady_clock::now();
    seconds.push_back(std::chrono::duration<double>(end - start).count());
    state.SetIterationTime(seconds.back());
}

// Moves a round from the title into its phases, the way the player's clicks do.
void startRound(Round& round, const QString& level = DefaultLevel);
void startCharging(Round& round);

// A jumper in the air over open field: the next motion tick moves, probes and draws.
void putInMidAir(Round& round);
// A jumper about to come down on the start block: the next motion tick lands.
void putAboveStartBlock(Round& round);

// The round's logic with a surface and random source of its own, and no widgets at all.
struct LogicScene {
    LogicScene();

    DrawingSurface surface;
    RandomSource random;
    Round round;
};

// A game window on Qt's offscreen platform, its timers left to the benchmark, whose surface
// view reports every region it paints.
class WindowScene : public QObject {
public:
    WindowScene();
    ~WindowScene() override;
    WindowScene(const WindowScene&) = delete;
    WindowScene& operator=(const WindowScene&) = delete;

    Form1& form() { return form_; }
    Round& round() { return form_.round(); }
    SurfaceView& view() { return *view_; }

    // Delivers the repaints the handlers asked for and returns the part of the surface view
    // painted since the last call.
    QRegion deliverPaints();

    // Ends a round however it stands and starts a new one through the window's handlers, so
    // that the controls are in line with the round; the repaints are delivered.
    void restartRound();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Form1 form_;
    SurfaceView* view_ = nullptr;
    QRegion painted_;
};

} // namespace zepa::bench
