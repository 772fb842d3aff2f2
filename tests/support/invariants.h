// What must hold in the game window after every event, checked cheaply enough to run after each
// one: the state and its caption, the round variables, the controls, and the surface's pixels.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "qt/game_window.h"

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zepa::invariants {

// A broken invariant: a stable name (a shrinker keeps a case only while the same one breaks)
// and what was seen.
struct Violation {
    std::string name;
    std::string detail;
};

using State = GameStateValue;

// A state's name for messages; nullptr for a value that names no state.
const char* stateName(State state);

// A state's name, or its number where it names none.
std::string named(State state);

// Follows one window from its creation. Pixels are checked only in the rows that changed since
// the last check, and everywhere when a round starts, so a check after an event that painted
// nothing costs next to nothing.
class Checker {
public:
    explicit Checker(Form1& window);

    // Everything but the picture on the screen; nullopt when all holds. A check without the
    // picture skips comparing the surface with the last one checked; the next full check
    // catches up with every pixel that changed in between.
    std::optional<Violation> check(bool picture = true);

    // The window as shown, read back from the screen, against the surface: every surface pixel
    // not under a control shows at its place, magnified by the zoom. Costly; run it now and
    // then, and after the window comes back.
    std::optional<Violation> checkShown();

private:
    std::optional<Violation> checkRound();
    std::optional<Violation> checkCaption(State state);
    std::optional<Violation> checkTimers(State state);
    std::optional<Violation> checkControls();
    std::optional<Violation> checkPicture();
    std::optional<Violation> checkRow(const QImage& image, int r, State state);
    std::optional<Violation> checkGauge();
    std::optional<Violation> checkLaunch();
    std::optional<Violation> checkJumper();

    Form1& window_;
    QImage title_;
    QImage last_;
    qint64 lastKey_ = 0;
    qint64 gaugeKey_ = 0;
    int gaugeShown_ = -2;
    bool wholePicture_ = false;
    bool gaugeDirty_ = true;
    State previousState_ = State::Title;
    QString previousText_;
    std::optional<std::int16_t> roundPlatformCount_; // as the level text gave it at the start
    std::string roundLevel_;
    std::array<std::optional<QString>, 3> captions_; // title, round, end
    std::optional<int> gaugePace_, standingPace_, flightPace_;
    std::array<int, DrawingSurface::Width> segmentAt_{}; // the gauge segment at each column, or -1
};

} // namespace zepa::invariants
