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

    // The surface is read under the lower corners before anything is drawn at the new place.
    const Colour probeLeft = surface_.ReadPixel(JumperX, JumperY + JumperSize);
    const Colour probeRight = surface_.ReadPixel(JumperX + JumperSize, JumperY + JumperSize);
    const auto underCorner = [&](PaletteIndex index) {
        return probeLeft == paletteColour(index) || probeRight == paletteColour(index);
    };

    if ((underCorner(StartBlockColour) || underCorner(PlatformColour)) && VelocityY > -20) {
        ClearGauge();
        GameState = GameStateValue::Resting;
        JumperColor = Blue;
        Timer2Interval = BlinkInterval;
    } else if (underCorner(GoalColour)) {
        finish(CongratulationsLabel);
    }

    // The jumper is drawn where it lies wholly inside the field's edges.
    const int rightmost = Field.x2 - JumperSize;
    const int lowest = Field.y2 - JumperSize;
    if (JumperX > Field.x1 && JumperX < rightmost && JumperY > Field.y1 && JumperY < lowest) {
        JumperColor = Blue;
        DrawJumper();
    } else if (JumperX >= rightmost || JumperY >= lowest) {
        finish(GameOverLabel);
    }
    // Otherwise the jumper is above the field: it is not drawn and flies on.
}

void Round::finish(GameLabel result) {
    GameState = GameStateValue::Finished;
    surface_.showLabel(result);
    Timer2Interval = 0; // nothing moves until the next round
}

} // namespace zepa
