// What a player sees, as the tests compare it: the game's colours, the pixels each of its shapes
// covers, and sizes in failure messages as a player reads them.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/palette.h"

#include <array>
#include <cstdint>
#include <ostream>

// Tests of the core alone see no Qt; those of the Qt front end print its sizes as a player reads
// them.
#ifdef QT_CORE_LIB
#include <QSize>

// Found by GoogleTest through QSize's namespace, the global one.
inline void PrintTo(const QSize& size, std::ostream* out) {
    *out << size.width() << " x " << size.height();
}
#endif

namespace zepa::seen {

// The colours a player sees, as 0xRRGGBB, written out rather than taken from the game's palette.
constexpr Colour White = 0xFFFFFF;
constexpr Colour DarkGreen = 0x008000; // the start block
constexpr Colour Lime = 0x00FF00;      // platforms
constexpr Colour Magenta = 0xFF00FF;   // the goal block
constexpr Colour Navy = 0x000080;      // the jumper in flight and its trail
constexpr Colour Red = 0xFF0000;       // the jumper's other blink colour
constexpr Colour YellowSegment = 0xFFFF00;

// The surface's grid of pixels.
constexpr int Columns = 446;
constexpr int Rows = 277;

// A block of pixels, its edges included: columns left to right, rows top to bottom.
struct PixelBox {
    int left, top, right, bottom;
    constexpr bool contains(int column, int row) const {
        return column >= left && column <= right && row >= top && row <= bottom;
    }
    friend constexpr bool operator==(const PixelBox&, const PixelBox&) = default;
};

inline void PrintTo(const PixelBox& box, std::ostream* out) {
    *out << "columns " << box.left << "-" << box.right << ", rows " << box.top << "-" << box.bottom;
}

// Each shape's pixels, worked out by hand from its corners in units (both included): a point
// (x, y) lies on column round(x * 1.011428 / 15) and row round(y * 0.9133334 / 15). None of
// these comes from the game's own numbers, so a shape drawn to another size fails against them.

// The jumper where a round stands it, on the start block: (380, 3060)-(420, 3100).
//   x 380 -> 25.623 -> 26, x 420 -> 28.320 -> 28
//   y 3060 -> 186.320 -> 186, y 3100 -> 188.756 -> 189
constexpr PixelBox JumperAtRest{26, 186, 28, 189};

// The start block, (270, 3100)-(520, 3650); the jumper at rest covers the middle of its top row.
//   x 270 -> 18.206 -> 18, x 520 -> 35.063 -> 35
//   y 3100 -> 188.756 -> 189, y 3650 -> 222.244 -> 222
constexpr PixelBox StartBlock{18, 189, 35, 222};

// The goal block, (6120, 3100)-(6120 + W, 3650), as wide as the level's platforms.
//   x 6120 -> 412.663 -> 413; rows as the start block's, 189 to 222
//   W 250: x 6370 -> 429.520 -> 430
//   W 150 (MANIA): x 6270 -> 422.777 -> 423
constexpr PixelBox WideGoal{413, 189, 430, 222};
constexpr PixelBox NarrowGoal{413, 189, 423, 222};

// The gauge's segments k = 0 to 17, (2800 + 200k, 3800)-(2950 + 200k, 4300), in the order
// the gauge lights them.
//   y 3800 -> 231.378 -> 231, y 4300 -> 261.822 -> 262 for every segment
constexpr std::array<PixelBox, 18> GaugeSegment = {{
    {189, 231, 199, 262}, // x 2800 -> 188.800 -> 189, x 2950 -> 198.914 -> 199
    {202, 231, 212, 262}, // x 3000 -> 202.286 -> 202, x 3150 -> 212.400 -> 212
    {216, 231, 226, 262}, // x 3200 -> 215.771 -> 216, x 3350 -> 225.886 -> 226
    {229, 231, 239, 262}, // x 3400 -> 229.257 -> 229, x 3550 -> 239.371 -> 239
    {243, 231, 253, 262}, // x 3600 -> 242.743 -> 243, x 3750 -> 252.857 -> 253
    {256, 231, 266, 262}, // x 3800 -> 256.228 -> 256, x 3950 -> 266.343 -> 266
    {270, 231, 280, 262}, // x 4000 -> 269.714 -> 270, x 4150 -> 279.828 -> 280
    {283, 231, 293, 262}, // x 4200 -> 283.200 -> 283, x 4350 -> 293.314 -> 293
    {297, 231, 307, 262}, // x 4400 -> 296.686 -> 297, x 4550 -> 306.800 -> 307
    {310, 231, 320, 262}, // x 4600 -> 310.171 -> 310, x 4750 -> 320.286 -> 320
    {324, 231, 334, 262}, // x 4800 -> 323.657 -> 324, x 4950 -> 333.771 -> 334
    {337, 231, 347, 262}, // x 5000 -> 337.143 -> 337, x 5150 -> 347.257 -> 347
    {351, 231, 361, 262}, // x 5200 -> 350.628 -> 351, x 5350 -> 360.743 -> 361
    {364, 231, 374, 262}, // x 5400 -> 364.114 -> 364, x 5550 -> 374.228 -> 374
    {378, 231, 388, 262}, // x 5600 -> 377.600 -> 378, x 5750 -> 387.714 -> 388
    {391, 231, 401, 262}, // x 5800 -> 391.085 -> 391, x 5950 -> 401.200 -> 401
    {405, 231, 415, 262}, // x 6000 -> 404.571 -> 405, x 6150 -> 414.685 -> 415
    {418, 231, 428, 262}, // x 6200 -> 418.057 -> 418, x 6350 -> 428.171 -> 428
}};

// The jumper's first six steps in flight after a jump charged over five gauge ticks, from the
// start block: launched at -100 units a tick, it moves 60 right and, each tick, 20 units less
// up: (440, 2960), (500, 2880), (560, 2820), (620, 2780), (680, 2760), (740, 2760); each square
// runs 40 units right and down from there. Every one lies left of x = 800, where no platform can
// be, and each leaves a square of the trail behind.
constexpr std::array<PixelBox, 6> JumperInFlight = {{
    // x 440 -> 29.669 -> 30, x 480 -> 32.366 -> 32
    // y 2960 -> 180.231 -> 180, y 3000 -> 182.667 -> 183
    {30, 180, 32, 183},
    // x 500 -> 33.714 -> 34, x 540 -> 36.411 -> 36
    // y 2880 -> 175.360 -> 175, y 2920 -> 177.796 -> 178
    {34, 175, 36, 178},
    // x 560 -> 37.760 -> 38, x 600 -> 40.457 -> 40 (one unit wider: 601 -> 40.524 -> 41)
    // y 2820 -> 171.707 -> 172, y 2860 -> 174.142 -> 174
    {38, 172, 40, 174},
    // x 620 -> 41.806 -> 42, x 660 -> 44.503 -> 45
    // y 2780 -> 169.271 -> 169, y 2820 -> 171.707 -> 172
    {42, 169, 45, 172},
    // x 680 -> 45.851 -> 46, x 720 -> 48.549 -> 49
    // y 2760 -> 168.053 -> 168, y 2800 -> 170.489 -> 170 (one unit taller: 2801 -> 170.550 -> 171)
    {46, 168, 49, 170},
    // x 740 -> 49.897 -> 50, x 780 -> 52.594 -> 53
    // y 2760 -> 168.053 -> 168, y 2800 -> 170.489 -> 170
    {50, 168, 53, 170},
}};

// The first platform of the course that seed 13 lays at any level of fewer than 20 platforms.
// The seed's first two draws are 0.610285238624 and 0.404101847342, so its left edge is
// 0.610285238624 * 4600 + 800 = 3607.312 and its top 0.404101847342 * 2000 + 1250 = 2058.204;
// no other platform touches it at NORMAL or MANIA.
//   x 3607.312 -> 243.236 -> 243; y 2058.204 -> 125.322 -> 125, y 2458.204 -> 149.677 -> 150
//   W 250: x 3857.312 -> 260.093 -> 260
//   W 150 (MANIA): x 3757.312 -> 253.350 -> 253
constexpr std::uint64_t PlatformSeed = 13;
constexpr PixelBox WidePlatform{243, 125, 260, 150};
constexpr PixelBox NarrowPlatform{243, 125, 253, 150};

} // namespace zepa::seen
