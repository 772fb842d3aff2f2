// The widget that shows the drawing surface across the window's client area.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/surface.h"

#include <QImage>
#include <QWidget>

#include <vector>

namespace zepa {

// Shows the surface in logical pixels, 1:1 or magnified by a whole number. Where the display's
// scale makes that a whole number of device pixels, every game pixel is a crisp block; at 125%,
// 150% or 175% each device pixel shows the game pixels under it by their share of it, so that
// every game pixel keeps the same weight. Wherever a label still shows on the surface, its letters
// are drawn at the display's own resolution, as sharp as the buttons'. Painting only reads.
class SurfaceView : public QWidget {
    Q_OBJECT

public:
    SurfaceView(const DrawingSurface& surface, QWidget* parent);

    // Each surface pixel becomes a zoom x zoom block.
    void setZoom(int zoom);
    // Asks for a repaint of the surface pixels that changed.
    void surfaceChanged(const QRegion& pixels);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintSharpLabels(QPainter& painter, const QRegion& exposed, qreal ratio) const;
    const QImage& sharpLabel(int index, qreal ratio) const;
    QRect labelBox(int index) const;

    const DrawingSurface& surface_;
    int zoom_ = 1;
    // Each label's letters at the display's resolution, written once for the zoom and the
    // display's ratio they were written at; what painting keeps so that it need not write them
    // again.
    mutable std::vector<QImage> sharpLabels_;
    mutable int sharpZoom_ = 0;
    mutable qreal sharpRatio_ = 0;
};

} // namespace zepa
