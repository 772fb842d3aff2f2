// Writing the labels' letters with the browser's own text, through a canvas 2D context.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/label_writer.h"

#include <emscripten/val.h>

#include <cstdint>
#include <memory>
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
    // The box's pixels as the canvas holds them; only ever grown, and written before each use.
    std::unique_ptr<std::uint32_t[]> pixels_;
    std::size_t pixelsHeld_ = 0;
};

// A pixel from 0xFFRRGGBB into the order a canvas holds it in, its bytes R, G, B, A in memory
// (WebAssembly is little-endian), or back: red and blue change places, and it is opaque.
constexpr std::uint32_t inOtherOrder(std::uint32_t pixel) {
    return OpaquePixel | (pixel & 0xFFU) << 16 | (pixel & 0xFF00U) | (pixel >> 16 & 0xFFU);
}

// The device pixels that a box of surface pixels touches in the surface magnified `scale` times.
PixelRect deviceBox(const PixelRect& box, double scale);

// The CSS font that a label's font means at the surface's 96 pixels per inch.
std::string cssFont(const LabelFont& font);

// A colour as CSS writes it, and back from what getComputedStyle gives.
std::string cssColour(Colour colour);
Colour colourFromCss(const std::string& css);

} // namespace zepa
