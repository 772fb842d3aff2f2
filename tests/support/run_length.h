// How much of their full length the long reliability runs play: all of it, unless a build that runs
// its tests under an emulator, where every event costs many times its native time, asks for less.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zepa {

// A count of events or rounds scaled by ZEPA_RELIABILITY_SCALE, a share above 0 and at most 1
// (0.1 plays a tenth); unset, the full count.
inline long long scaledCount(long long full) {
    const char* value = std::getenv("ZEPA_RELIABILITY_SCALE");
    if (value == nullptr || *value == '\0')
        return full;
    char* end = nullptr;
    const double scale = std::strtod(value, &end);
    if (*end != '\0' || !(scale > 0 && scale <= 1)) {
        std::fprintf(stderr, "ZEPA_RELIABILITY_SCALE=%s: not a share above 0 and at most 1\n",
                     value);
        std::exit(2);
    }
    return std::max(1LL, std::llround(static_cast<double>(full) * scale));
}

} // namespace zepa
