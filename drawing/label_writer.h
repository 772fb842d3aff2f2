// Labels as the surface keeps them, and the label writer a front end supplies to write their
// letters.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/palette.h"
#include "drawing/pixels.h"

#include <string>

namespace zepa {

// The faces labels are set in: the Japanese Gothic face of the title, or the platform's own face
// for text.
enum class LabelFace { Gothic, Text };

// A font size, in points at the surface's 96 pixels per inch, or else in pixels.
struct FontSize {
    double points = 0;
    int pixels = 0; // used where points is 0
    friend bool operator==(const FontSize&, const FontSize&) = default;
};

struct LabelFont {
    LabelFace face = LabelFace::Text;
    FontSize size;
    bool bold = false;
    friend bool operator==(const LabelFont&, const LabelFont&) = default;
};

enum class LabelAlignment { Left, Centre };

// A text label that belongs to the surface: painted into it when shown and by every
// ClearSurface, and covered by whatever is painted over it afterwards. Its caption is written
// from the top of its box, aligned as given and wrapped at word boundaries within its width.
struct SurfaceLabel {
    PixelRect rect;   // in surface pixels
    std::string text; // UTF-8
    LabelFont font;
    LabelAlignment alignment = LabelAlignment::Left;
    Colour background = NoColour; // NoColour: the surface's ButtonFace
    Colour foreground = 0;
    bool visible = false;
};

// What a front end must supply: the one thing the portable core cannot do alone, writing a
// caption's letters.
class LabelWriter {
public:
    virtual ~LabelWriter() = default;

    // Whether the whole caption, wrapped as it is written, fits its box at this font.
    virtual bool fits(const SurfaceLabel& label, const LabelFont& font) = 0;

    // Writes the caption's letters in the label's foreground colour, at this font, over the
    // picture, clipped to the label's box (magnified as the picture is), and nothing else: the
    // surface has painted the background already. At scale 1 and origin 0 the picture is the
    // surface's own pixels. The same label must come out the same each time, at every scale, so
    // that the surface, the world model, never depends on the display.
    virtual void write(const SurfaceLabel& label, const LabelFont& font,
                       const DevicePicture& target) = 0;
};

} // namespace zepa
