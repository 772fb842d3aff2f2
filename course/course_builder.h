// The course builder: random platforms, the start and goal blocks, and extra platforms in wide
// gaps.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "course/random_source.h"
#include "drawing/surface.h"

#include <cstdint>

namespace zepa {

// The row at the field's top edge on which the builder marks each platform's extent
// while it paints, reads the marks back to find wide gaps, and wipes them again.
inline constexpr int MarkRowY = 190;

// Lays a new course on a freshly painted playing field. The course exists only as the
// pixels painted here; nothing else remembers where the platforms are.
void BuildCourse(DrawingSurface& surface, std::int16_t platformCount, RandomSource& random);

} // namespace zepa
