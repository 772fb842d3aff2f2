// The game's colours: exact 24-bit RGB values and the 16-entry text-mode palette they come from.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

namespace zepa {

// A colour as 0xRRGGBB. Colours are compared for exact equality; NoColour is what
// reading outside the surface gives, and it equals no colour.
using Colour = std::int32_t;
inline constexpr Colour NoColour = -1;

// The indices of the palette entries the game paints with.
enum PaletteIndex : int {
    Blue = 1,
    Green = 2,
    LightGreen = 10,
    LightRed = 12,
    LightMagenta = 13,
    Yellow = 14,
    BrightWhite = 15,
};

constexpr Colour rgb(int red, int green, int blue) {
    return (red << 16) | (green << 8) | blue;
}

// The PC text-mode palette: bit 0 blue, bit 1 green, bit 2 red, bit 3 bright.
inline constexpr std::array<Colour, 16> Palette = {
    rgb(0, 0, 0),       rgb(0, 0, 128),   rgb(0, 128, 0),   rgb(0, 128, 128),
    rgb(128, 0, 0),     rgb(128, 0, 128), rgb(128, 128, 0), rgb(192, 192, 192),
    rgb(128, 128, 128), rgb(0, 0, 255),   rgb(0, 255, 0),   rgb(0, 255, 255),
    rgb(255, 0, 0),     rgb(255, 0, 255), rgb(255, 255, 0), rgb(255, 255, 255),
};

// Palette lookup; an index outside 0-15 wraps instead of reading past the table.
constexpr Colour paletteColour(int index) {
    return Palette[static_cast<unsigned>(index) & 15U];
}

} // namespace zepa
