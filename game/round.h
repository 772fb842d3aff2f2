// The round: its variables and state machine, driven by the main button and the two timers.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "course/course_builder.h"
#include "course/random_source.h"
#include "drawing/surface.h"

#include <cstdint>
#include <string_view>

namespace zepa {

// The phase of a round; the numbers are the game's own.
enum class GameStateValue : int {
    Title = 0,
    Resting = 1,
    Charging = 2,
    Launching = 3,
    Flying = 4,
    Finished = 5,
};

// The surface's labels, in the order they are added and painted: Label1 to Label5 in the game's
// design, named here by what they show.
enum GameLabel : int {
    Label1,
    Label2,
    Label3,
    Label4,
    Label5,
    TitleLabel = Label1,           // "ZEPA GAME"
    GameOverLabel = Label2,        // the result of leaving the field
    CongratulationsLabel = Label3, // the result of reaching the goal
    LevelLabel = Label4,           // names the level list
    CreditLabel = Label5,          // "Programmed by Tovrel"
};

// How often the timers tick, in ms: the gauge timer (Timer1) while a jump charges, the motion
// timer (Timer2) while the jumper stands, blinking, and while it flies.
inline constexpr int GaugeInterval = 30;
inline constexpr int BlinkInterval = 150;
inline constexpr int FlightInterval = 80;

// The jumper, a square, starts each round standing on the start block.
inline constexpr int JumperSize = 40;
inline constexpr int JumperStartX = 380;
inline constexpr int JumperStartY = StartBlock.y1 - JumperSize;

// The power gauge: segment k of GaugeSegments spans GaugeSegmentWidth units from
// GaugeArea.x1 + k * GaugeSegmentStep, the full height of the area; the last ends at its right
// edge.
inline constexpr UnitBox GaugeArea{2800, 3800, 6350, 4300};
inline constexpr int GaugeSegments = 18;
inline constexpr int GaugeSegmentStep = 200;
inline constexpr int GaugeSegmentWidth = 150;
static_assert(GaugeArea.x1 + (GaugeSegments - 1) * GaugeSegmentStep + GaugeSegmentWidth ==
              GaugeArea.x2);

// All of the game's logic, free of any platform: each handler reads and writes the round
// variables and paints on the surface, and a front end brings its controls and timers in line
// with the variables afterwards. Tests drive it the same way, tick by tick.
//
// A front end supplies the events: a left click or keyboard activation of the main button as
// click(), a press and a release of any mouse button on it as mouseDown() and mouseUp(), and the
// two timers' ticks, each at the interval the round asks for.
class Round {
public:
    Round(DrawingSurface& surface, RandomSource& random);

    // Events of the main button.
    void click(std::string_view levelText); // a left click or keyboard activation
    void mouseDown();                       // a press of any mouse button
    void mouseUp();                         // a release of any mouse button

    // Timer events.
    void gaugeTick();  // Timer1
    void motionTick(); // Timer2

    void DrawJumper();
    void ClearGauge();

    // How many of the gauge's segments show now.
    int litSegments() const;

    static std::int16_t platformCountFor(std::string_view levelText);

    // The round variables, shared by the handlers and open to tests that set up a scene.
    GameStateValue GameState = GameStateValue::Title;
    int Power = 0;
    int JumperX = 0;
    int JumperY = 0;
    int VelocityY = 0;
    std::int16_t PlatformCount = 0;
    int JumperColor = 0;

    // The intervals the timers should run at, in ms; 0 is stopped. A timer runs only while
    // it has something to change on the screen: the gauge timer while the gauge charges, the
    // motion timer from the start of a round until its end.
    int Timer1Interval = 0;
    int Timer2Interval = 0;

private:
    void startRound(std::string_view levelText);
    void returnToTitle();
    void blink();
    void step();
    void finish(GameLabel result);

    DrawingSurface& surface_;
    RandomSource& random_;
};

} // namespace zepa
