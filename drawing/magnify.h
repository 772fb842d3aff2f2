// Magnifies the grid by a factor that is not a whole number while keeping every grid pixel's
// weight.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/pixels.h"

namespace zepa {

// Writes into `out` the device pixels `device` of `grid` magnified `scale` times (scale >= 1),
// `out` being at least as large as `device`: each grid pixel covers a square of scale x scale
// device pixels, and each device pixel shows the mean of the grid pixels under it, weighted by the
// share of it that each covers. So a block of n grid pixels of one colour adds up to n x scale x
// scale device pixels of that colour wherever it lies, and a device pixel inside one grid pixel
// shows that pixel's colour exactly. Device pixels past the grid's edge repeat its last row or
// column.
void magnifyByArea(ConstPixels grid, double scale, const PixelRect& device, Pixels out);

} // namespace zepa
