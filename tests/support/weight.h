// What game pixels weigh on a screen whose scale is not a whole number: each device pixel counted
// by its share of a colour, as a player's eye adds them up.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/palette.h"

#include <QImage>
#include <QRect>

#include <cmath>

namespace zepa {

// The share of colour `colour` in a device pixel that mixes it with `around` only: where the
// pixel lies between the two colours, as a number from 0 to 1.
inline double share(QRgb pixel, Colour colour, Colour around) {
    const int from[] = {qRed(around), qGreen(around), qBlue(around)};
    const int to[] = {qRed(colour), qGreen(colour), qBlue(colour)};
    const int seen[] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
    double along = 0, length = 0;
    for (int c = 0; c < 3; ++c) {
        along += double(seen[c] - from[c]) * (to[c] - from[c]);
        length += double(to[c] - from[c]) * (to[c] - from[c]);
    }
    return along / length;
}

// What a block of grid pixels weighs on the screen: the shares of `colour` of every device
// pixel that the block's grid pixels touch, at `scale` device pixels per grid pixel. The block
// must be surrounded by `around` for at least a grid pixel, so that these device pixels mix the
// two colours only.
inline double weight(const QImage& shown, double scale, const QRect& block, Colour colour,
                     Colour around) {
    const int left = int(std::floor(block.left() * scale));
    const int top = int(std::floor(block.top() * scale));
    const int right = int(std::ceil((block.right() + 1) * scale));
    const int bottom = int(std::ceil((block.bottom() + 1) * scale));
    double sum = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            sum += share(shown.pixel(x, y), colour, around);
    return sum;
}

// What a run of grid pixels, columns `left` to `right` of one row, weighs along one device row
// through it, in grid pixels: the shares of `colour` of the device pixels it touches, over the
// scale. The run must have `around` for at least a grid pixel on both sides; the device pixel
// beyond each end is counted too, so that a picture placed a fraction of a device pixel off
// the grid loses nothing.
inline double runWeight(const QImage& shown, double scale, int left, int right, int deviceRow,
                        Colour colour, Colour around) {
    double sum = 0;
    for (int x = int(std::floor(left * scale)) - 1; x <= int(std::ceil((right + 1) * scale)); ++x)
        sum += share(shown.pixel(x, deviceRow), colour, around);
    return sum / scale;
}

} // namespace zepa
