// What the title screen shows besides its controls: the labels painted on the surface, the level
// list's items, and the theme colour everything stands on.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/surface.h"

#include <QStringList>

namespace zepa {

// The colour of button faces in the running theme, which is also the surface's background.
// The game reads the course back by its colours, so a theme that happens to use one of them
// gets its nearest neighbour instead.
Colour themeButtonFace();

// Adds the game's labels to the surface in painting order (GameLabel), with their captions,
// fonts and colours in the running theme: the title, the two results, "LEVEL" and the credit.
void addGameLabels(DrawingSurface& surface);

// The level list's items, in the order it shows them, and the one chosen at start.
QStringList levelTexts();
inline constexpr int FirstLevel = 2;

} // namespace zepa
