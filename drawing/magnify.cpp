// Area-weighted magnification of the grid for displays whose scale is not a whole number.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/magnify.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zepa {
namespace {

// Weights are in 256ths, so that one device pixel blends in integers.
constexpr int Whole = 256;

// Along one axis: the first grid pixel under a device pixel, and its share of that device pixel;
// a device pixel is narrower than a grid pixel, so the rest belongs to the next grid pixel.
struct Span {
    int first;
    int share; // in 256ths
};

std::vector<Span> spans(int from, int count, double scale, int gridSize) {
    std::vector<Span> result;
    result.reserve(static_cast<std::size_t>(count));
    for (int device = from; device < from + count; ++device) {
        const double start = device / scale;
        const double end = (device + 1) / scale;
        const double boundary = std::floor(start) + 1;
        int first = static_cast<int>(std::floor(start));
        int share = Whole;
        if (end > boundary)
            share = static_cast<int>(std::lround((boundary - start) * scale * Whole));
        if (first >= gridSize - 1) {
            first = gridSize - 1;
            share = Whole;
        }
        result.push_back({std::clamp(first, 0, gridSize - 1), share});
    }
    return result;
}

std::uint32_t blend(std::uint32_t a, std::uint32_t b, int shareOfA) {
    const auto channel = [&](int shift) {
        const auto x = static_cast<int>((a >> shift) & 0xFFU);
        const auto y = static_cast<int>((b >> shift) & 0xFFU);
        return static_cast<std::uint32_t>((x * shareOfA + y * (Whole - shareOfA) + Whole / 2) /
                                          Whole)
               << shift;
    };
    return OpaquePixel | channel(16) | channel(8) | channel(0);
}

} // namespace

void magnifyByArea(ConstPixels grid, double scale, const PixelRect& device, Pixels out) {
    if (grid.data == nullptr || device.empty())
        return;
    const std::vector<Span> columns = spans(device.left, device.width, scale, grid.width);
    const std::vector<Span> rows = spans(device.top, device.height, scale, grid.height);
    for (int y = 0; y < device.height; ++y) {
        const Span row = rows[static_cast<std::size_t>(y)];
        const std::uint32_t* upper = grid.row(row.first);
        const std::uint32_t* lower = grid.row(std::min(row.first + 1, grid.height - 1));
        std::uint32_t* line = out.row(y);
        for (int x = 0; x < device.width; ++x) {
            const Span column = columns[static_cast<std::size_t>(x)];
            const int next = std::min(column.first + 1, grid.width - 1);
            const std::uint32_t top = blend(upper[column.first], upper[next], column.share);
            line[x] =
                row.share == Whole
                    ? top
                    : blend(top, blend(lower[column.first], lower[next], column.share), row.share);
        }
    }
}

} // namespace zepa
