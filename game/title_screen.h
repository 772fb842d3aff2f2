// What the title screen shows besides its controls: the labels painted on the surface, and the
// theme colour everything stands on.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/surface.h"

namespace zepa {

// What a front end takes from the desktop or page it runs on, for the labels.
struct LabelTheme {
    Colour buttonText; // the system colour of button text, which most labels are written in
    Colour windowText; // the system colour of window text
    FontSize textSize; // the size of the platform's text, for the labels in its face
};

// The colour of button faces in the theme, which is also the surface's background. The game
// reads the course back by its colours, so a theme that happens to use one of them gets its
// nearest neighbour instead.
Colour usableButtonFace(Colour themeFace);

// Adds the game's labels to the surface in painting order (GameLabel), with their captions,
// fonts and colours in the theme: the title, the two results, "LEVEL" and the credit.
void addGameLabels(DrawingSurface& surface, const LabelTheme& theme);

} // namespace zepa
