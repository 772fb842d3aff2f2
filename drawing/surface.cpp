// The drawing surface's pixel mapping, exact painting, read-back and label layering.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/surface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace zepa {

namespace {

// One unit is 1.011428 twips across and 0.9133334 twips down; a pixel is 15 twips.
constexpr double PixelsPerUnitX = 1.011428 / 15.0;
constexpr double PixelsPerUnitY = 0.9133334 / 15.0;

// Points are clamped to this many pixels either side of the grid before rounding, which
// keeps the rounding well defined for any float, infinities and NaN included.
constexpr double FarAway = 1.0e6;

int toPixel(double position) {
    if (std::isnan(position))
        return static_cast<int>(-FarAway);
    return static_cast<int>(std::lround(std::clamp(position, -FarAway, FarAway)));
}

bool onGrid(int column, int row) {
    return column >= 0 && column < DrawingSurface::Width && row >= 0 &&
           row < DrawingSurface::Height;
}

} // namespace

DrawingSurface::DrawingSurface(Colour buttonFace, LabelWriter& letters)
    : pixels_(static_cast<std::size_t>(Width) * Height, pixelOf(buttonFace)),
      buttonFace_(buttonFace), letters_(&letters), dirty_{Grid} {}

int DrawingSurface::column(double x) {
    return toPixel(x * PixelsPerUnitX);
}

int DrawingSurface::row(double y) {
    return toPixel(y * PixelsPerUnitY);
}

void DrawingSurface::FilledBox(float x1, float y1, float x2, float y2, Colour colour) {
    fillPixels(PixelRect::spanning(column(x1), row(y1), column(x2), row(y2)), colour);
}

void DrawingSurface::DrawLine(float x1, float y1, float x2, float y2, Colour colour) {
    // Bresenham between the two end pixels, both included; pixels off the grid are skipped.
    int c = column(x1), r = row(y1);
    const int c2 = column(x2), r2 = row(y2);
    const int dc = std::abs(c2 - c), dr = -std::abs(r2 - r);
    const int stepC = c < c2 ? 1 : -1, stepR = r < r2 ? 1 : -1;
    int left = Width, top = Height, right = -1, bottom = -1;
    int error = dc + dr;
    for (;;) {
        if (onGrid(c, r)) {
            pixels_[static_cast<std::size_t>(r) * Width + static_cast<std::size_t>(c)] =
                pixelOf(colour);
            paintedOver({c, r, 1, 1});
            left = std::min(left, c);
            top = std::min(top, r);
            right = std::max(right, c);
            bottom = std::max(bottom, r);
        }
        if (c == c2 && r == r2)
            break;
        const int twice = 2 * error;
        if (twice >= dr) {
            error += dr;
            c += stepC;
        }
        if (twice <= dc) {
            error += dc;
            r += stepR;
        }
    }
    if (right >= 0)
        changed(PixelRect::spanning(left, top, right, bottom));
}

void DrawingSurface::ClearSurface() {
    fillPixels(Grid, buttonFace_);
    for (std::size_t index = 0; index < labels_.size(); ++index)
        if (labels_[index].visible)
            paintLabel(index);
}

Colour DrawingSurface::ReadPixel(float x, float y) const {
    return pixelAt(column(x), row(y));
}

Colour DrawingSurface::pixelAt(int column, int row) const {
    if (!onGrid(column, row))
        return NoColour;
    return colourOf(
        pixels_[static_cast<std::size_t>(row) * Width + static_cast<std::size_t>(column)]);
}

int DrawingSurface::addLabel(const SurfaceLabel& label) {
    labels_.push_back(label);
    labelShows_.emplace_back();
    fittedSizes_.emplace_back();
    return static_cast<int>(labels_.size()) - 1;
}

LabelFont DrawingSurface::labelFont(int index) const {
    const SurfaceLabel& label = this->label(index);
    std::optional<FontSize>& fitted = fittedSizes_[static_cast<std::size_t>(index)];
    // A label's box is part of the picture the course is built on, so it never grows. A desktop
    // set to large text gives the labels that take its font more than their boxes hold: the
    // caption would wrap below its box or run past its side and be cut. Its letters shrink
    // instead, until the whole caption fits; a font that fits is kept as it is.
    if (!fitted)
        fitted = largestFittingSize(label.font.size, [&](FontSize size) {
            LabelFont font = label.font;
            font.size = size;
            return letters_->fits(label, font);
        });
    LabelFont font = label.font;
    font.size = *fitted;
    return font;
}

void DrawingSurface::showLabel(int index) {
    SurfaceLabel& label = labels_.at(static_cast<std::size_t>(index));
    if (label.visible)
        return;
    label.visible = true;
    paintLabel(static_cast<std::size_t>(index));
}

void DrawingSurface::hideLabel(int index) {
    labels_.at(static_cast<std::size_t>(index)).visible = false;
}

bool DrawingSurface::isLabelVisible(int index) const {
    return label(index).visible;
}

const SurfaceLabel& DrawingSurface::label(int index) const {
    return labels_.at(static_cast<std::size_t>(index));
}

const PixelRects& DrawingSurface::labelShows(int index) const {
    return labelShows_.at(static_cast<std::size_t>(index));
}

Colour DrawingSurface::labelBackground(int index) const {
    const Colour background = label(index).background;
    return background == NoColour ? buttonFace_ : background;
}

void DrawingSurface::writeLabelLetters(int index, const DevicePicture& target) const {
    letters_->write(label(index), labelFont(index), target);
}

PixelRects DrawingSurface::takeDirty() {
    return std::exchange(dirty_, PixelRects());
}

void DrawingSurface::fillPixels(const PixelRect& area, Colour colour) {
    const PixelRect painted = area.intersected(Grid);
    if (painted.empty())
        return;
    for (int r = painted.top; r <= painted.bottom(); ++r) {
        const auto line = pixels_.begin() + static_cast<std::ptrdiff_t>(r) * Width;
        std::fill(line + painted.left, line + painted.right() + 1, pixelOf(colour));
    }
    changed(painted);
    paintedOver(painted);
}

void DrawingSurface::changed(const PixelRect& pixels) {
    // Wiping the whole grid makes everything before it moot.
    if (pixels == Grid)
        dirty_.clear();
    dirty_.push_back(pixels);
}

void DrawingSurface::paintedOver(const PixelRect& pixels) {
    for (PixelRects& shows : labelShows_)
        subtract(shows, pixels);
}

void DrawingSurface::paintLabel(std::size_t index) {
    const PixelRect box = labels_[index].rect.intersected(Grid);
    if (box.empty())
        return;
    fillPixels(box, labelBackground(static_cast<int>(index)));
    labelShows_[index] = {box};
    const DevicePicture surface{{pixels_.data(), Width, Height, Width}};
    letters_->write(labels_[index], labelFont(static_cast<int>(index)), surface);
}

FontSize largestFittingSize(FontSize size, const std::function<bool(FontSize)>& fits) {
    constexpr double SmallestPoints = 1;
    constexpr double PointStep = 0.5;
    while (!fits(size)) {
        if (size.points <= 0 && size.pixels > 1)
            --size.pixels;
        else if (size.points > 0 && size.points - PointStep >= SmallestPoints)
            size.points -= PointStep;
        else
            break;
    }
    return size;
}

} // namespace zepa
