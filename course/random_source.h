// The game's one source of uniform random numbers in [0, 1), seeded once and handed to whoever
// draws.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <random>

namespace zepa {

// A 64-bit Mersenne Twister whose raw output is scaled by hand, so that a seed gives
// the same numbers with every standard library.
class RandomSource {
public:
    explicit RandomSource(std::uint64_t seed) : engine_(seed) {}

    // A seed that differs from run to run, taken from the clock.
    static std::uint64_t clockSeed();

    // The next uniform value in [0, 1): the top 53 bits of the engine's output.
    double next() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

private:
    std::mt19937_64 engine_;
};

} // namespace zepa
