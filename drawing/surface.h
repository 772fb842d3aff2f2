// The drawing surface: a 446 x 277 pixel picture addressed in logical units, painted and read back
// exactly.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/palette.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>

#include <functional>
#include <vector>

class QPainter;

namespace zepa {

// A rectangle in logical units, spanned by two corner points, both edges included.
struct UnitBox {
    int x1, y1, x2, y2;
};

// A text label that belongs to the surface: painted into it when shown and by every
// ClearSurface, and covered by whatever is painted over it afterwards.
struct SurfaceLabel {
    QRect rect; // in pixels
    QString text;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    Colour background = NoColour; // NoColour: the surface's ButtonFace
    Colour foreground = 0;
    bool visible = false;
};

// The given font where the test holds for it, else the largest smaller one that it holds for,
// stepping down by half a point (or a pixel, for a font sized in pixels); the smallest tried if
// none does.
QFont largestFittingFont(QFont font, const std::function<bool(const QFont&)>& fits);

// The picture the game shows and also its world model: platforms exist only as
// pixels here, and the game finds them again with ReadPixel. Every operation works
// on the fixed pixel grid, whatever the display's density.
class DrawingSurface {
public:
    static constexpr int Width = 446;
    static constexpr int Height = 277;

    explicit DrawingSurface(Colour buttonFace);

    // The pixel column and row on which a logical point falls.
    static int column(double x);
    static int row(double y);

    void FilledBox(float x1, float y1, float x2, float y2, Colour colour);
    void FilledBox(const UnitBox& box, Colour colour) {
        FilledBox(box.x1, box.y1, box.x2, box.y2, colour);
    }
    // The pixels a box covers.
    static QRect pixels(const UnitBox& box) {
        return {QPoint(column(box.x1), row(box.y1)), QPoint(column(box.x2), row(box.y2))};
    }
    void DrawLine(float x1, float y1, float x2, float y2, Colour colour);
    void ClearSurface();
    Colour ReadPixel(float x, float y) const;
    Colour pixelAt(int column, int row) const;

    Colour buttonFace() const { return buttonFace_; }

    // Labels, kept and painted in the order they were added. A caption too large for its box at
    // the font it comes with is given a smaller font, the one label() then holds.
    int addLabel(const SurfaceLabel& label);
    void showLabel(int index);
    void hideLabel(int index);
    bool isLabelVisible(int index) const;
    const SurfaceLabel& label(int index) const;
    // The pixels where the label's own painting still shows: what has been painted over it
    // since (a box, a line, a later label) is not part of it.
    const QRegion& labelShows(int index) const;
    int labelCount() const { return static_cast<int>(labels_.size()); }
    Colour labelBackground(int index) const;
    // Writes the label's letters with any painter whose units are the surface's pixels, as they
    // are written into the surface; a painter on a denser picture gets them at its resolution.
    void drawLabelText(QPainter& painter, int index) const;

    const QImage& image() const { return image_; }

    // The pixels painted since the last call, for repainting only what changed.
    QRegion takeDirty();

private:
    void fillPixels(int left, int top, int right, int bottom, Colour colour);
    void paintLabel(std::size_t index);
    QFont fittingFont(const SurfaceLabel& label) const;
    static QFont lettersFont(const QFont& font);
    static int textFlags(const SurfaceLabel& label);
    void paintedOver(const QRect& pixels);

    QImage image_;
    Colour buttonFace_;
    std::vector<SurfaceLabel> labels_;
    std::vector<QRegion> labelShows_; // one for each label
    QRegion dirty_;
};

} // namespace zepa
