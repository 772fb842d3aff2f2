// Taking one rectangle of pixels out of others.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/pixels.h"

#include <utility>

namespace zepa {

void subtract(PixelRects& rects, const PixelRect& cut) {
    // Each rectangle the cut touches is replaced by what is left of it above, below, left and
    // right of the cut: at most four, none overlapping.
    PixelRects kept;
    kept.reserve(rects.size());
    for (const PixelRect& rect : rects) {
        const PixelRect inside = rect.intersected(cut);
        if (inside.empty()) {
            kept.push_back(rect);
            continue;
        }
        const PixelRect pieces[] = {
            {rect.left, rect.top, rect.width, inside.top - rect.top},
            {rect.left, inside.bottom() + 1, rect.width, rect.bottom() - inside.bottom()},
            {rect.left, inside.top, inside.left - rect.left, inside.height},
            {inside.right() + 1, inside.top, rect.right() - inside.right(), inside.height},
        };
        for (const PixelRect& piece : pieces)
            if (!piece.empty())
                kept.push_back(piece);
    }
    rects = std::move(kept);
}

} // namespace zepa
