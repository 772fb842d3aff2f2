// Plain pictures and rectangles of pixels, as the surface keeps them and a front end shows them.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/palette.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace zepa {

// A pixel as a 32-bit 0xFFRRGGBB value in the machine's byte order: what Qt calls RGB32, so a
// front end can show the surface's own memory.
inline constexpr std::uint32_t OpaquePixel = 0xFF000000U;
constexpr std::uint32_t pixelOf(Colour colour) {
    return OpaquePixel | static_cast<std::uint32_t>(colour);
}
constexpr Colour colourOf(std::uint32_t pixel) {
    return static_cast<Colour>(pixel & 0xFFFFFFU);
}

// A rectangle of pixels: its first column and row, and its size.
struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    // The rectangle from one corner pixel to the other, both included.
    static constexpr PixelRect spanning(int c1, int r1, int c2, int r2) {
        return {std::min(c1, c2), std::min(r1, r2), std::abs(c2 - c1) + 1, std::abs(r2 - r1) + 1};
    }
    constexpr int right() const { return left + width - 1; }
    constexpr int bottom() const { return top + height - 1; }
    constexpr bool empty() const { return width <= 0 || height <= 0; }
    constexpr PixelRect intersected(const PixelRect& other) const {
        const int l = std::max(left, other.left), t = std::max(top, other.top);
        const int r = std::min(right(), other.right()), b = std::min(bottom(), other.bottom());
        return r < l || b < t ? PixelRect{} : PixelRect{l, t, r - l + 1, b - t + 1};
    }
    constexpr bool intersects(const PixelRect& other) const { return !intersected(other).empty(); }
    friend constexpr bool operator==(const PixelRect&, const PixelRect&) = default;
};

using PixelRects = std::vector<PixelRect>;

// Takes `cut` out of disjoint rectangles; they stay disjoint.
void subtract(PixelRects& rects, const PixelRect& cut);

// A picture held elsewhere, row after row, `stride` pixels from one row to the next.
template <class Pixel> struct PixelsOf {
    Pixel* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;

    Pixel* row(int r) const { return data + static_cast<std::ptrdiff_t>(r) * stride; }
};
using Pixels = PixelsOf<std::uint32_t>;
using ConstPixels = PixelsOf<const std::uint32_t>;

// A picture of part of the surface magnified `scale` times (1 for the surface itself): its first
// pixel is the magnified surface's device pixel (originX, originY).
struct DevicePicture {
    Pixels pixels;
    double scale = 1;
    int originX = 0;
    int originY = 0;
};

} // namespace zepa
