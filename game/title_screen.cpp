// The title screen's labels and the colours they are written in.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/title_screen.h"

#include "course/course_builder.h"
#include "game/round.h"

namespace zepa {

namespace {

// The result labels keep their white background on every theme. A dark theme's text
// colour is light and would all but vanish on it, so there the text is black instead.
Colour readableOnWhite(Colour text) {
    constexpr int LightestReadableGrey = 128;
    const int red = (text >> 16) & 0xFF, green = (text >> 8) & 0xFF, blue = text & 0xFF;
    const int grey = (red * 11 + green * 16 + blue * 5) / 32; // as toolkits weigh them
    return grey > LightestReadableGrey ? rgb(0, 0, 0) : text;
}

} // namespace

void addGameLabels(DrawingSurface& surface, const LabelTheme& theme) {
    // Each is painted over the ones before; the results share one place over the field.
    const Colour white = paletteColour(BrightWhite);
    const LabelFont text{LabelFace::Text, theme.textSize, false};
    const PixelRect result{152, 120, 137, 15};
    using enum LabelAlignment;
    surface.addLabel({{16, 32, 409, 97},
                      "ZEPA GAME",
                      {LabelFace::Gothic, {48}, true},
                      Centre,
                      NoColour,
                      theme.buttonText,
                      true});
    surface.addLabel(
        {result, "GAME OVER", text, Centre, white, readableOnWhite(theme.windowText), false});
    surface.addLabel({result, "CONGRATULATIONS!", text, Centre, white,
                      readableOnWhite(theme.buttonText), false});
    surface.addLabel({{112, 168, 97, 25},
                      "LEVEL",
                      {LabelFace::Gothic, {12}, false},
                      Left,
                      NoColour,
                      theme.buttonText,
                      true});
    surface.addLabel(
        {{224, 96, 177, 17}, "Programmed by Tovrel", text, Left, NoColour, theme.buttonText, true});
}

Colour usableButtonFace(Colour themeFace) {
    for (const PaletteIndex probed : ProbedColours)
        if (themeFace == paletteColour(probed))
            themeFace ^= 1;
    return themeFace;
}

} // namespace zepa
