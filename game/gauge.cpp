// The power gauge: a row of yellow segments that fills and empties while a jump is charged.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/round.h"

namespace zepa {

namespace {

constexpr int LastSegment = GaugeSegments - 1;

} // namespace

void Round::gaugeTick() {
    if (GameState == GameStateValue::Charging) {
        ++Power;
        if (Power > LastSegment) {
            Power = 0;
            ClearGauge();
        }
        const int left = GaugeArea.x1 + GaugeSegmentStep * Power;
        surface_.FilledBox(left, GaugeArea.y1, left + GaugeSegmentWidth, GaugeArea.y2,
                           paletteColour(Yellow));
    }
}

int Round::litSegments() const {
    // From the first segment to Power, from the charge until the next round or landing clears
    // the gauge; a launch freezes it where it stands.
    switch (GameState) {
    case GameStateValue::Charging:
    case GameStateValue::Launching:
    case GameStateValue::Flying:
    case GameStateValue::Finished:
        return Power + 1;
    default:
        return 0;
    }
}

void Round::ClearGauge() {
    surface_.FilledBox(GaugeArea, surface_.buttonFace());
}

} // namespace zepa
