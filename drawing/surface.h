// The drawing surface: a 446 x 277 pixel picture addressed in logical units, painted and read back
// exactly.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/label_writer.h"
#include "drawing/palette.h"
#include "drawing/pixels.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zepa {

// A rectangle in logical units, spanned by two corner points, both edges included.
struct UnitBox {
    int x1, y1, x2, y2;
};

// The given size where the test holds for it, else the largest smaller one that it holds for,
// stepping down by half a point (or a pixel, for a size in pixels); the smallest tried if none
// does.
FontSize largestFittingSize(FontSize size, const std::function<bool(FontSize)>& fits);

// The picture the game shows and also its world model: platforms exist only as
// pixels here, and the game finds them again with ReadPixel. Every operation works
// on the fixed pixel grid, whatever the display's density.
//
// A front end supplies the label writer, which writes the labels' letters (LabelWriter).
class DrawingSurface {
public:
    static constexpr int Width = 446;
    static constexpr int Height = 277;
    static constexpr PixelRect Grid{0, 0, Width, Height};

    // The writer must outlive the surface and every copy of it.
    DrawingSurface(Colour buttonFace, LabelWriter& letters);

    // The pixel column and row on which a logical point falls.
    static int column(double x);
    static int row(double y);

    void FilledBox(float x1, float y1, float x2, float y2, Colour colour);
    void FilledBox(const UnitBox& box, Colour colour) {
        FilledBox(box.x1, box.y1, box.x2, box.y2, colour);
    }
    // The pixels a box covers.
    static PixelRect pixels(const UnitBox& box) {
        return PixelRect::spanning(column(box.x1), row(box.y1), column(box.x2), row(box.y2));
    }
    void DrawLine(float x1, float y1, float x2, float y2, Colour colour);
    void ClearSurface();
    Colour ReadPixel(float x, float y) const;
    Colour pixelAt(int column, int row) const;

    Colour buttonFace() const { return buttonFace_; }

    // Labels, kept and painted in the order they were added.
    int addLabel(const SurfaceLabel& label);
    void showLabel(int index);
    void hideLabel(int index);
    bool isLabelVisible(int index) const;
    const SurfaceLabel& label(int index) const;
    // The font the caption is written in: the label's own, or the largest smaller one at which
    // the whole caption fits its box, where a large desktop font would push it past. Measured the
    // first time it is needed, so that a caption not yet shown costs nothing at start.
    LabelFont labelFont(int index) const;
    // The pixels where the label's own painting still shows: what has been painted over it
    // since (a box, a line, a later label) is not part of it. Disjoint rectangles.
    const PixelRects& labelShows(int index) const;
    int labelCount() const { return static_cast<int>(labels_.size()); }
    Colour labelBackground(int index) const;
    // Writes the label's letters into a picture of the surface magnified `scale` times, whose
    // first pixel is the magnified surface's device pixel `origin`, as they are written into the
    // surface itself at scale 1: a front end shows them sharp at its display's resolution.
    void writeLabelLetters(int index, const DevicePicture& target) const;

    // Every pixel, row after row, for a front end to show.
    ConstPixels picture() const { return {pixels_.data(), Width, Height, Width}; }
    // Whether two surfaces show the same picture.
    bool samePicture(const DrawingSurface& other) const { return pixels_ == other.pixels_; }

    // The pixels painted since the last call, for repainting only what changed; the rectangles
    // may overlap.
    PixelRects takeDirty();

private:
    void fillPixels(const PixelRect& pixels, Colour colour);
    void paintLabel(std::size_t index);
    void paintedOver(const PixelRect& pixels);
    void changed(const PixelRect& pixels);

    std::vector<std::uint32_t> pixels_;
    Colour buttonFace_;
    LabelWriter* letters_;
    std::vector<SurfaceLabel> labels_;
    std::vector<PixelRects> labelShows_;                       // one for each label
    mutable std::vector<std::optional<FontSize>> fittedSizes_; // one for each label, once measured
    PixelRects dirty_;
};

} // namespace zepa
