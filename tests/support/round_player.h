// Plays rounds on a window with a manual clock as its main button and two timers take them, so that
// every test plays a round the same way: START, JUMP, so many gauge ticks, the launch, the flight.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "game/game_window.h"

#include <QComboBox>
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

    explicit RoundPlayer(Form1& window) : window_(window) {}

    // Real mouse events on the main button rather than the handlers they call; presses and
    // releases then come from `button`.
    bool byMouse = false;
    Qt::MouseButton button = Qt::LeftButton;
    // Called after every step; false stops the play there, and the step returns false.
    std::function<bool(Step)> watch;

    Form1& window() const { return window_; }
    State state() const { return window_.round().GameState; }

    // One event each, by mouse or by handler.
    bool click() {
        if (byMouse)
            QTest::mouseClick(window_.windowHandle(), Qt::LeftButton, {}, onMainButton());
        else
            window_.Command1_Click();
        return watched(Step::Click);
    }
    bool press() {
        if (byMouse)
            QTest::mousePress(window_.windowHandle(), button, {}, onMainButton());
        else
            window_.Command1_MouseDown();
        return watched(Step::Press);
    }
    bool release() {
        if (byMouse)
            QTest::mouseRelease(window_.windowHandle(), button, {}, onMainButton());
        else
            window_.Command1_MouseUp();
        return watched(Step::Release);
    }
    bool gaugeTick() {
        window_.Timer1_Timer();
        return watched(Step::GaugeTick);
    }
    bool motionTick() {
        window_.Timer2_Timer();
        return watched(Step::MotionTick);
    }

    // The phases of a round. Each is false when a step was stopped or the round is not in the
    // state the phase leads to.
    // START from the title, with the level's text typed first if one is given.
    bool start(const std::optional<QString>& level = std::nullopt) {
        if (level)
            window_.levelList()->setEditText(*level);
        return click() && state() == State::Resting;
    }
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
    // Motion ticks until the flight ends, in a landing or the round's end.
    bool fly() {
        for (int tick = 0; state() == State::Flying; ++tick)
            if (tick == MaxFlight || !motionTick())
                return false;
        return true;
    }
    // A whole jump from resting after so many gauge ticks; the state it ends in.
    State jump(int ticks) {
        static_cast<void>(charge(ticks) && launch() && fly());
        return state();
    }

private:
    static constexpr int MaxFlight = 1000; // far more motion ticks than any flight takes

    QPoint onMainButton() const { return window_.mainButton()->geometry().center(); }
    bool watched(Step step) { return !watch || watch(step); }

    Form1& window_;
};

} // namespace zepa
