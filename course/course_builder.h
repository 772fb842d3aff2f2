// The course builder: random platforms, the start and goal blocks, and extra platforms in wide
// gaps.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "course/random_source.h"
#include "drawing/surface.h"

#include <array>
#include <cstdint>

namespace zepa {

// What the course is made of, as the builder paints it and the jumper probes for it: the course
// exists only as these colours on the surface.
inline constexpr PaletteIndex FieldColour = BrightWhite;
inline constexpr PaletteIndex StartBlockColour = Green;
inline constexpr PaletteIndex PlatformColour = LightGreen;
inline constexpr PaletteIndex GoalColour = LightMagenta;
// Every colour the game reads back from the surface; anything else painted there, the background
// included, must differ from each of them.
inline constexpr std::array ProbedColours = {FieldColour, StartBlockColour, PlatformColour,
                                             GoalColour};

// The playing field, painted at the start of each round, and the start block at its lower left.
inline constexpr UnitBox Field{200, 200, 6500, 3650};
inline constexpr UnitBox StartBlock{270, 3100, 520, 3650};

// The row at the field's top edge on which the builder marks each platform's extent
// while it paints, reads the marks back to find wide gaps, and wipes them again.
inline constexpr int MarkRowY = 190;

// Lays a new course on a freshly painted playing field. The course exists only as the
// pixels painted here; nothing else remembers where the platforms are.
void BuildCourse(DrawingSurface& surface, std::int16_t platformCount, RandomSource& random);

} // namespace zepa
