// Area-weighted magnification of the grid for displays whose scale is not a whole number.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/magnify.h"

#include <algorithm>
#include <cmath>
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

QRgb blend(QRgb a, QRgb b, int shareOfA) {
    const auto channel = [shareOfA](int x, int y) {
        return (x * shareOfA + y * (Whole - shareOfA) + Whole / 2) / Whole;
    };
    return qRgb(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)),
                channel(qBlue(a), qBlue(b)));
}

} // namespace

QImage magnifyByArea(const QImage& source, double scale, const QRect& device) {
    const QImage grid = source.format() == QImage::Format_RGB32
                            ? source
                            : source.convertToFormat(QImage::Format_RGB32);
    QImage result(device.size(), QImage::Format_RGB32);
    if (grid.isNull() || device.isEmpty())
        return result;
    const std::vector<Span> columns = spans(device.left(), device.width(), scale, grid.width());
    const std::vector<Span> rows = spans(device.top(), device.height(), scale, grid.height());
    for (int y = 0; y < device.height(); ++y) {
        const Span row = rows[static_cast<std::size_t>(y)];
        const auto* upper = reinterpret_cast<const QRgb*>(grid.constScanLine(row.first));
        const auto* lower = reinterpret_cast<const QRgb*>(
            grid.constScanLine(std::min(row.first + 1, grid.height() - 1)));
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < device.width(); ++x) {
            const Span column = columns[static_cast<std::size_t>(x)];
            const int next = std::min(column.first + 1, grid.width() - 1);
            const QRgb top = blend(upper[column.first], upper[next], column.share);
            out[x] =
                row.share == Whole
                    ? top
                    : blend(top, blend(lower[column.first], lower[next], column.share), row.share);
        }
    }
    return result;
}

} // namespace zepa
