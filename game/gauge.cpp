// The power gauge: a row of yellow segments that fills and empties while a jump is charged.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/round.h"

namespace zepa {

namespace {

constexpr int LastSegment = 17;

} // namespace

void Round::gaugeTick() {
    if (GameState == GameStateValue::Charging) {
        ++Power;
        if (Power > LastSegment) {
            Power = 0;
            ClearGauge();
        }
        surface_.FilledBox(2800 + 200 * Power, 3800, 2950 + 200 * Power, 4300,
                           paletteColour(Yellow));
    }
}

void Round::ClearGauge() {
    surface_.FilledBox(2800, 3800, 6350, 4300, surface_.buttonFace());
}

} // namespace zepa
