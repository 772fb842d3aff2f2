// What a player sees, as the end-to-end tests compare it: the game's colours on the screen, and
// sizes in failure messages as a player reads them.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/palette.h"

#include <QSize>

#include <ostream>

// Found by GoogleTest through QSize's namespace, the global one.
inline void PrintTo(const QSize& size, std::ostream* out) {
    *out << size.width() << " x " << size.height();
}

namespace zepa::seen {

// The colours a player sees, as 0xRRGGBB, written out rather than taken from the game's palette.
constexpr Colour White = 0xFFFFFF;
constexpr Colour DarkGreen = 0x008000; // the start block
constexpr Colour Lime = 0x00FF00;      // platforms
constexpr Colour Magenta = 0xFF00FF;   // the goal block
constexpr Colour Navy = 0x000080;      // the jumper in flight and its trail
constexpr Colour Red = 0xFF0000;       // the jumper's other blink colour
constexpr Colour YellowSegment = 0xFFFF00;

} // namespace zepa::seen
