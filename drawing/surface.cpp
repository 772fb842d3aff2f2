// The drawing surface's pixel mapping, exact painting, read-back and label layering.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/surface.h"

#include <QFontMetrics>
#include <QPainter>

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

// 15 twips per pixel is 96 pixels per inch; labels' point sizes are meant at that density.
constexpr int DotsPerMeter = 3780;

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

DrawingSurface::DrawingSurface(Colour buttonFace)
    : image_(Width, Height, QImage::Format_RGB32), buttonFace_(buttonFace) {
    image_.setDotsPerMeterX(DotsPerMeter);
    image_.setDotsPerMeterY(DotsPerMeter);
    image_.fill(QColor::fromRgb(static_cast<QRgb>(buttonFace_)));
    dirty_ = QRegion(image_.rect());
}

int DrawingSurface::column(double x) {
    return toPixel(x * PixelsPerUnitX);
}

int DrawingSurface::row(double y) {
    return toPixel(y * PixelsPerUnitY);
}

void DrawingSurface::FilledBox(float x1, float y1, float x2, float y2, Colour colour) {
    const int c1 = column(x1), c2 = column(x2);
    const int r1 = row(y1), r2 = row(y2);
    fillPixels(std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2), colour);
}

void DrawingSurface::DrawLine(float x1, float y1, float x2, float y2, Colour colour) {
    // Bresenham between the two end pixels, both included; pixels off the grid are skipped.
    int c = column(x1), r = row(y1);
    const int c2 = column(x2), r2 = row(y2);
    const int dc = std::abs(c2 - c), dr = -std::abs(r2 - r);
    const int stepC = c < c2 ? 1 : -1, stepR = r < r2 ? 1 : -1;
    QRect touched;
    const QRgb value = 0xFF000000U | static_cast<QRgb>(colour);
    int error = dc + dr;
    for (;;) {
        if (onGrid(c, r)) {
            reinterpret_cast<QRgb*>(image_.scanLine(r))[c] = value;
            touched |= QRect(c, r, 1, 1);
            paintedOver(QRect(c, r, 1, 1));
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
    if (!touched.isEmpty())
        dirty_ += touched;
}

void DrawingSurface::ClearSurface() {
    fillPixels(0, 0, Width - 1, Height - 1, buttonFace_);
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
    const auto* line = reinterpret_cast<const QRgb*>(image_.constScanLine(row));
    return static_cast<Colour>(line[column] & 0xFFFFFFU);
}

int DrawingSurface::addLabel(const SurfaceLabel& label) {
    labels_.push_back(label);
    labels_.back().font = fittingFont(label);
    labelShows_.emplace_back();
    return static_cast<int>(labels_.size()) - 1;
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

const QRegion& DrawingSurface::labelShows(int index) const {
    return labelShows_.at(static_cast<std::size_t>(index));
}

QRegion DrawingSurface::takeDirty() {
    return std::exchange(dirty_, QRegion());
}

void DrawingSurface::fillPixels(int left, int top, int right, int bottom, Colour colour) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, Width - 1);
    bottom = std::min(bottom, Height - 1);
    if (left > right || top > bottom)
        return;
    const QRgb value = 0xFF000000U | static_cast<QRgb>(colour);
    for (int r = top; r <= bottom; ++r) {
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(r));
        std::fill(line + left, line + right + 1, value);
    }
    const QRect painted(QPoint(left, top), QPoint(right, bottom));
    dirty_ += painted;
    paintedOver(painted);
}

void DrawingSurface::paintedOver(const QRect& pixels) {
    for (QRegion& shows : labelShows_)
        if (shows.intersects(pixels))
            shows -= pixels;
}

void DrawingSurface::paintLabel(std::size_t index) {
    const QRect r = labels_[index].rect.intersected(image_.rect());
    if (r.isEmpty())
        return;
    fillPixels(r.left(), r.top(), r.right(), r.bottom(), labelBackground(static_cast<int>(index)));
    labelShows_[index] = r;
    QPainter painter(&image_);
    drawLabelText(painter, static_cast<int>(index));
}

Colour DrawingSurface::labelBackground(int index) const {
    const Colour background = label(index).background;
    return background == NoColour ? buttonFace_ : background;
}

QFont largestFittingFont(QFont font, const std::function<bool(const QFont&)>& fits) {
    constexpr qreal SmallestPoints = 1;
    constexpr qreal PointStep = 0.5;
    while (!fits(font)) {
        if (font.pixelSize() > 1)
            font.setPixelSize(font.pixelSize() - 1);
        else if (font.pixelSize() <= 0 && font.pointSizeF() - PointStep >= SmallestPoints)
            font.setPointSizeF(font.pointSizeF() - PointStep);
        else
            break;
    }
    return font;
}

QFont DrawingSurface::lettersFont(const QFont& font) {
    // The letters are part of the world model, so they must come out the same on every display.
    // Left to itself, Qt drops font hinting once it scales for a dense screen (seen with Qt 6.8
    // at scale 2), which would change the surface's pixels with the display. Light hinting is
    // what Debian's fonts are set up for and what the game shows at scale 1.
    QFont letters = font;
    letters.setHintingPreference(QFont::PreferVerticalHinting);
    return letters;
}

int DrawingSurface::textFlags(const SurfaceLabel& label) {
    return static_cast<int>(label.alignment | Qt::AlignTop | Qt::TextWordWrap);
}

QFont DrawingSurface::fittingFont(const SurfaceLabel& label) const {
    // A label's box is part of the picture the course is built on, so it never grows. A desktop
    // set to large text gives the labels that take its font more than their boxes hold: the
    // caption would wrap below its box or run past its side and be cut. Its letters shrink
    // instead, until the whole caption fits; a font that fits is kept as it is.
    const int flags = textFlags(label);
    return largestFittingFont(label.font, [&](const QFont& font) {
        const QRect needs =
            QFontMetrics(lettersFont(font), &image_).boundingRect(label.rect, flags, label.text);
        return needs.width() <= label.rect.width() && needs.height() <= label.rect.height();
    });
}

void DrawingSurface::drawLabelText(QPainter& painter, int index) const {
    const SurfaceLabel& label = this->label(index);
    painter.setFont(lettersFont(label.font));
    painter.setPen(QColor::fromRgb(static_cast<QRgb>(label.foreground)));
    painter.drawText(label.rect.intersected(image_.rect()), textFlags(label), label.text);
}

} // namespace zepa
