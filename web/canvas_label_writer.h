// Writing the labels' letters with the browser's own text, through a canvas 2D context.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/label_writer.h"

#include <emscripten/val.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zepa {

// The CSS family the page loads the title's Japanese Gothic face under (web/CMakeLists.txt).
inline constexpr const char* GothicFamily = ZEPA_GOTHIC_FAMILY;

class CanvasLabelWriter : public LabelWriter {
public:
    CanvasLabelWriter();

    bool fits(const SurfaceLabel& label, const LabelFont& font) override;
    void write(const SurfaceLabel& label, const LabelFont& font,
               const DevicePicture& target) override;

private:
    struct Layout {
        std::vector<std::string> lines;
        double widest = 0;
        double ascent = 0;
        double lineHeight = 0;
    };
    // The caption broken at word boundaries into lines no wider than the box, where words allow,
    // in the context's current font.
    Layout layOut(const SurfaceLabel& label, const LabelFont& font);

    emscripten::val canvas_;
    emscripten::val context_;
    std::vector<std::uint8_t> bytes_; // R, G, B, A, as canvas pictures hold them
};

// The device pixels that a box of surface pixels touches in the surface magnified `scale` times.
PixelRect deviceBox(const PixelRect& box, double scale);

// The CSS font that a label's font means at the surface's 96 pixels per inch.
std::string cssFont(const LabelFont& font);

// A colour as CSS writes it, and back from what getComputedStyle gives.
std::string cssColour(Colour colour);
Colour colourFromCss(const std::string& css);

} // namespace zepa
