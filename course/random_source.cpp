// Seeding the game's random source from the clock.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "course/random_source.h"

#include <chrono>

namespace zepa {

std::uint64_t RandomSource::clockSeed() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

} // namespace zepa
