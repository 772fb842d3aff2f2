// Plays rounds on a game window through its main button and timer handlers, so that every test
// plays a round the same way: START, JUMP, so many gauge ticks, the launch, the flight.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "qt/game_window.h"

#include <QPushButton>
#include <QTest>

#include <functional>
#include <optional>

namespace zepa {

class RoundPlayer {
public:
    using State = GameStateValue;
    // What the player has just done, for the watcher.
    enum class Step { Click, Press, Release, GaugeTick, MotionTick };
    using enum Step;

    explicit RoundPlayer(Form1& window) : window_(window) {}

    // Real mouse events on the main button rather than the handlers they call; presses and
    // releases then come from `button`.
    bool byMouse = false;
    Qt::MouseButton button = Qt::LeftButton;
    // Called after every step; false stops the play there, and the step returns false.
    std::function<bool(Step)> watch;

    State state() const { return window_.round().GameState; }

    // One event each, by mouse or by handler.
    bool click() { return act(Click, &Form1::Command1_Click, QTest::MouseClick, Qt::LeftButton); }
    bool press() { return act(Press, &Form1::Command1_MouseDown, QTest::MousePress, button); }
    bool release() { return act(Release, &Form1::Command1_MouseUp, QTest::MouseRelease, button); }
    bool gaugeTick() { return act(GaugeTick, &Form1::Timer1_Timer); }
    bool motionTick() { return act(MotionTick, &Form1::Timer2_Timer); }

    // The phases of a round. Each is false when a step was stopped or the round is not in the
    // state the phase leads to.
    // START from the title, at the level the list shows.
    bool start() { return click() && state() == State::Resting; }
    // JUMP, then so many ticks of the gauge.
    bool charge(int ticks) {
        if (!click() || state() != State::Charging)
            return false;
        for (int tick = 0; tick < ticks; ++tick)
            if (!gaugeTick())
                return false;
        return true;
    }
    // The press that launches with the strength the gauge shows, and the release that flies.
    bool launch() {
        return press() && state() == State::Launching && release() && state() == State::Flying;
    }
    // Motion ticks until the flight ends, in a landing or the round's end; `between` runs before
    // each, and a false from it stops the flight.
    bool fly(const std::function<bool()>& between = {}) {
        for (int tick = 0; state() == State::Flying; ++tick)
            if (tick == MaxFlight || (between && !between()) || !motionTick())
                return false;
        return true;
    }
    // A flight ended at once by the field's right edge: from the last place inside, one step.
    bool leaveField() {
        window_.round().JumperX = 6440;
        return motionTick() && state() == State::Finished;
    }

private:
    static constexpr int MaxFlight = 1000; // far more motion ticks than any flight takes

    bool act(Step step, void (Form1::*handler)(),
             std::optional<QTest::MouseAction> mouse = std::nullopt,
             Qt::MouseButton with = Qt::NoButton) {
        if (byMouse && mouse)
            QTest::mouseEvent(*mouse, window_.windowHandle(), with, {},
                              window_.mainButton()->geometry().center());
        else
            (window_.*handler)();
        return !watch || watch(step);
    }

    Form1& window_;
};

} // namespace zepa
