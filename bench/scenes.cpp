// Set-ups the benchmarks share: rounds put into their phases and a game window that reports paints.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/scenes.h"

#include "game/surface_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace zepa::bench {

namespace {

// A jumper just launched from the start block at strength 9 (VelocityY = -200): its first
// step rises over open field, left of every platform, and lands nowhere.
constexpr int MidAirX = 380;
constexpr int MidAirY = 3060;
constexpr int MidAirVelocity = -200;

// 20 units above the place a round starts the jumper, falling: the next step ends with a lower
// corner on the start block's top row, to the right of the jumper's own square.
constexpr int LandingX = 380;
constexpr int LandingY = 3040;
constexpr int LandingVelocity = 20;

// How many rounds of posted events it may take an offscreen window to show itself.
constexpr int ExposeAttempts = 100;

} // namespace

void reportMedian(benchmark::State& state, std::vector<double>& seconds) {
    if (seconds.empty())
        return;
    const auto middle = seconds.begin() + static_cast<std::ptrdiff_t>(seconds.size() / 2);
    std::nth_element(seconds.begin(), middle, seconds.end());
    state.counters["median_ns"] = *middle * 1e9;
}

long long area(const QRegion& region) {
    long long pixels = 0;
    for (const QRect& rect : region)
        pixels += static_cast<long long>(rect.width()) * rect.height();
    return pixels;
}

long long changedPixels(const QImage& before, const QImage& after) {
    long long pixels = 0;
    for (int y = 0; y < before.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
        for (int x = 0; x < before.width(); ++x)
            pixels += a[x] != b[x];
    }
    return pixels;
}

void startRound(Round& round, const QString& level) {
    round.GameState = GameStateValue::Title;
    round.click(level);
}

void startCharging(Round& round) {
    if (round.GameState != GameStateValue::Resting)
        startRound(round);
    round.click(DefaultLevel);
}

void putInMidAir(Round& round) {
    round.GameState = GameStateValue::Flying;
    round.JumperX = MidAirX;
    round.JumperY = MidAirY;
    round.VelocityY = MidAirVelocity;
}

void putAboveStartBlock(Round& round) {
    round.GameState = GameStateValue::Flying;
    round.JumperX = LandingX;
    round.JumperY = LandingY;
    round.VelocityY = LandingVelocity;
}

LogicScene::LogicScene() : surface(themeButtonFace()), random(Seed), round(surface, random) {
    // The round shows and hides the window's labels by number. No logic benchmark times a
    // label, so empty hidden ones stand in; label painting is measured on the window's surface.
    for (int label = Label1; label <= Label5; ++label)
        surface.addLabel({});
}

WindowScene::WindowScene() : form_(Seed, Form1::Clock::Manual) {
    view_ = form_.findChild<SurfaceView*>();
    if (view_ == nullptr)
        throw std::runtime_error("the game window has no surface view");
    view_->installEventFilter(this);
    form_.show();
    for (int attempt = 0; attempt < ExposeAttempts && painted_.isEmpty(); ++attempt)
        deliverPaints();
    painted_ = QRegion();
}

WindowScene::~WindowScene() {
    view_->removeEventFilter(this);
}

QRegion WindowScene::deliverPaints() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return std::exchange(painted_, QRegion());
}

void WindowScene::restartRound() {
    if (round().GameState != GameStateValue::Title) {
        round().GameState = GameStateValue::Finished;
        form_.Command1_Click();
    }
    form_.Command1_Click();
    deliverPaints();
}

bool WindowScene::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::Paint)
        painted_ += static_cast<QPaintEvent*>(event)->region();
    return QObject::eventFilter(watched, event);
}

} // namespace zepa::bench
