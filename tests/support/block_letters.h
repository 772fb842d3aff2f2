// A label writer for tests of the core alone: each letter of a caption is a solid block, so that
// a test knows exactly which pixels a caption covers.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/label_writer.h"

#include <algorithm>
#include <cmath>

namespace zepa {

// A letter is half as wide as the font's size in pixels and as high, with no gap: a caption of
// n letters at 12 pixels is a strip of n x 6 by 12 pixels at the top of its box, at its left or
// in its middle. Blanks are letters that leave their place empty.
class BlockLetters : public LabelWriter {
public:
    static int heightOf(const LabelFont& font) {
        return font.size.points > 0 ? static_cast<int>(std::lround(font.size.points * 96 / 72))
                                    : font.size.pixels;
    }
    static int widthOf(const SurfaceLabel& label, const LabelFont& font) {
        return static_cast<int>(label.text.size()) * (heightOf(font) / 2);
    }

    bool fits(const SurfaceLabel& label, const LabelFont& font) override {
        return widthOf(label, font) <= label.rect.width && heightOf(font) <= label.rect.height;
    }

    void write(const SurfaceLabel& label, const LabelFont& font,
               const DevicePicture& target) override {
        const int height = heightOf(font), width = height / 2;
        const int left = label.rect.left + (label.alignment == LabelAlignment::Centre
                                                ? (label.rect.width - widthOf(label, font)) / 2
                                                : 0);
        for (std::size_t i = 0; i < label.text.size(); ++i)
            if (label.text[i] != ' ')
                fill(target, label, left + static_cast<int>(i) * width, width, height);
    }

private:
    static void fill(const DevicePicture& target, const SurfaceLabel& label, int left, int width,
                     int height) {
        const PixelRect letter =
            PixelRect{left, label.rect.top, width, height}.intersected(label.rect);
        const auto device = [&](int pixel, int origin) {
            return static_cast<int>(std::lround(pixel * target.scale)) - origin;
        };
        const int x1 = std::max(device(letter.left, target.originX), 0);
        const int x2 =
            std::min(device(letter.left + letter.width, target.originX), target.pixels.width);
        const int y1 = std::max(device(letter.top, target.originY), 0);
        const int y2 =
            std::min(device(letter.top + letter.height, target.originY), target.pixels.height);
        for (int y = y1; y < y2; ++y)
            std::fill(target.pixels.row(y) + x1, target.pixels.row(y) + std::max(x1, x2),
                      pixelOf(label.foreground));
    }
};

} // namespace zepa
