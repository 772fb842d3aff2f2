// Set-ups the benchmarks share: a round put into a phase, alone or inside a game window.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "course/random_source.h"
#include "drawing/surface.h"
#include "game/round.h"
#include "game/title_screen.h"
#include "qt/game_window.h"
#include "qt/label_writer.h"

#include <QCoreApplication>

#include <cstdint>
#include <string_view>

namespace zepa::bench {

// One fixed seed, so that every run of every benchmark plays on the same courses.
inline constexpr std::uint64_t Seed = 20240601;

inline constexpr std::string_view DefaultLevel = "NORMAL";

// From the title into a phase of the round, the way the player's clicks take it there.
inline void startRound(Round& round, std::string_view level = DefaultLevel) {
    round.GameState = GameStateValue::Title;
    round.click(level);
}

inline void startCharging(Round& round) {
    startRound(round);
    round.click(DefaultLevel);
}

// A jumper just launched from the start block at full strength: its next step rises over open
// field, left of every platform, and lands nowhere.
inline void putInMidAir(Round& round) {
    round.GameState = GameStateValue::Flying;
    round.JumperX = JumperStartX;
    round.JumperY = JumperStartY;
    round.VelocityY = -200;
}

// A jumper falling onto the start block: its next step lands.
inline void putAboveStartBlock(Round& round) {
    round.GameState = GameStateValue::Flying;
    round.JumperX = JumperStartX;
    round.JumperY = JumperStartY - 20;
    round.VelocityY = 20;
}

// The round's logic with a surface and random source of its own, and no widgets at all; its labels
// are written as the game writes them.
struct LogicScene {
    LogicScene() : surface(themeButtonFace(), letters), random(Seed), round(surface, random) {
        addGameLabels(surface, desktopLabelTheme());
    }

    QtLabelWriter letters;
    DrawingSurface surface;
    RandomSource random;
    Round round;
};

// A shown game window on Qt's offscreen platform whose timers are left to the benchmark.
struct WindowScene {
    WindowScene() : form(Seed, Form1::Clock::Manual) {
        form.show();
        deliverPaints();
    }

    // Paints what the handlers asked for, as the event loop would after a tick.
    static void deliverPaints() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    Form1 form;
};

// Each file of benchmarks registers its own.
void registerTickBenchmarks();
void registerCourseBenchmarks();
void registerPaintBenchmarks();

} // namespace zepa::bench
