// The jumper's motion: its blink at rest, and its flight step by step until it lands or the round
// ends.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/round.h"

namespace zepa {

void Round::motionTick() {
    switch (GameState) {
    case GameStateValue::Resting:
    case GameStateValue::Charging:
        blink();
        break;
    case GameStateValue::Flying:
        step();
        break;
    default:
        break;
    }
}

void Round::blink() {
    if (JumperColor == Blue) {
        JumperColor = LightRed;
        DrawJumper();
    } else if (JumperColor == LightRed) {
        JumperColor = Blue;
        DrawJumper();
    }
}

void Round::step() {
    JumperX += 60;
    JumperY += VelocityY;
    VelocityY += 20;

    // The surface is read before anything is drawn at the new place.
    const Colour probeLeft = surface_.ReadPixel(JumperX, JumperY + 40);
    const Colour probeRight = surface_.ReadPixel(JumperX + 40, JumperY + 40);
    const auto underCorner = [&](int index) {
        return probeLeft == paletteColour(index) || probeRight == paletteColour(index);
    };

    if ((underCorner(Green) || underCorner(LightGreen)) && VelocityY > -20) {
        ClearGauge();
        GameState = GameStateValue::Resting;
        JumperColor = Blue;
        Timer2Interval = 150;
    } else if (underCorner(LightMagenta)) {
        finish(Label3);
    }

    if (JumperX > 200 && JumperX < 6460 && JumperY > 200 && JumperY < 3610) {
        JumperColor = Blue;
        DrawJumper();
    } else if (JumperX > 6459 || JumperY > 3609) {
        finish(Label2);
    }
    // Otherwise the jumper is above the field: it is not drawn and flies on.
}

void Round::finish(GameLabel result) {
    GameState = GameStateValue::Finished;
    surface_.showLabel(result);
    Timer2Interval = 0; // nothing moves until the next round
}

} // namespace zepa
