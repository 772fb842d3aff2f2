// The round's flow: the title, the start of a round, the two-stage jump gesture and the return.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/round.h"

#include "course/course_builder.h"

namespace zepa {

Round::Round(DrawingSurface& surface, RandomSource& random) : surface_(surface), random_(random) {}

void Round::click(std::string_view levelText) {
    switch (GameState) {
    case GameStateValue::Title:
        startRound(levelText);
        break;
    case GameStateValue::Resting:
        GameState = GameStateValue::Charging;
        Power = -1;
        // The gauge timer runs only while the gauge charges, from this click on: the first
        // segment shows one whole period after it.
        Timer1Interval = GaugeInterval;
        break;
    case GameStateValue::Finished:
        returnToTitle();
        break;
    default:
        break;
    }
}

void Round::mouseDown() {
    if (GameState != GameStateValue::Charging)
        return;
    Timer2Interval = FlightInterval;
    Timer1Interval = 0; // the gauge freezes where it stands
    GameState = GameStateValue::Launching;
    JumperColor = Blue;
    DrawJumper();
    VelocityY = -20 * (Power + 1);
}

void Round::mouseUp() {
    if (GameState == GameStateValue::Launching)
        GameState = GameStateValue::Flying;
}

void Round::DrawJumper() {
    surface_.FilledBox(JumperX, JumperY, JumperX + JumperSize, JumperY + JumperSize,
                       paletteColour(JumperColor));
}

std::int16_t Round::platformCountFor(std::string_view levelText) {
    if (levelText == "EASY")
        return 25;
    if (levelText == "DIFFICULT")
        return 10;
    if (levelText == "MANIA")
        return 6;
    return 16;
}

void Round::startRound(std::string_view levelText) {
    surface_.hideLabel(LevelLabel);
    surface_.ClearSurface();
    surface_.FilledBox(Field, paletteColour(FieldColour));
    GameState = GameStateValue::Resting;
    PlatformCount = platformCountFor(levelText);
    Timer2Interval = BlinkInterval;
    BuildCourse(surface_, PlatformCount, random_);
    JumperColor = Blue;
    JumperX = JumperStartX;
    JumperY = JumperStartY;
    DrawJumper();
}

void Round::returnToTitle() {
    GameState = GameStateValue::Title; // both timers are already stopped: nothing moves here
    surface_.hideLabel(GameOverLabel);
    surface_.hideLabel(CongratulationsLabel);
    surface_.ClearSurface();
    surface_.showLabel(LevelLabel);
    surface_.showLabel(TitleLabel);
}

} // namespace zepa
