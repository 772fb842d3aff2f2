// Painting the drawing surface into the window.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/surface_view.h"

#include "drawing/magnify.h"
#include "qt/label_writer.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTransform>

#include <cmath>
#include <cstdint>

namespace zepa {

namespace {

// The device pixels that a rectangle of logical pixels touches, at `ratio` device pixels each.
QRect devicePixels(const QRect& logical, qreal ratio) {
    const QRectF exposed(QPointF(logical.topLeft()) * ratio, QSizeF(logical.size()) * ratio);
    return QRect(QPoint(static_cast<int>(std::floor(exposed.left())),
                        static_cast<int>(std::floor(exposed.top()))),
                 QPoint(static_cast<int>(std::ceil(exposed.right())) - 1,
                        static_cast<int>(std::ceil(exposed.bottom())) - 1));
}

// A Qt picture's pixels, for the core to write into.
Pixels pixelsOf(QImage& image) {
    return {reinterpret_cast<std::uint32_t*>(image.bits()), image.width(), image.height(),
            static_cast<int>(image.bytesPerLine() / 4)};
}

} // namespace

SurfaceView::SurfaceView(const DrawingSurface& surface, QWidget* parent)
    : QWidget(parent), surface_(surface) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, DrawingSurface::Width, DrawingSurface::Height);
}

void SurfaceView::setZoom(int zoom) {
    zoom_ = zoom;
    resize(DrawingSurface::Width * zoom, DrawingSurface::Height * zoom);
    update();
}

void SurfaceView::surfaceChanged(const QRegion& pixels) {
    const QRegion shown = zoom_ == 1 ? pixels : QTransform::fromScale(zoom_, zoom_).map(pixels);
    const qreal scale = zoom_ * devicePixelRatioF();
    if (std::abs(scale - std::round(scale)) < 1e-6) {
        update(shown);
        return;
    }
    // At a fractional scale the device pixels along a changed area's edge also show the pixels
    // beside it, and Qt repaints only the device pixels wholly inside the area it is given; grown
    // by a pixel, the area takes those edge pixels in too.
    QRegion grown;
    for (const QRect& rect : shown)
        grown += rect.adjusted(-1, -1, 1, 1);
    update(grown);
}

void SurfaceView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Device pixels per surface pixel: the zoom times the display's own ratio.
    const qreal ratio = painter.deviceTransform().m11();
    const qreal scale = zoom_ * ratio;
    const QImage grid = surfaceImage(surface_.picture());
    if (std::abs(scale - std::round(scale)) < 1e-6) {
        // A whole multiple: nearest-neighbour magnification (no smooth transform) keeps every
        // pixel an exact, sharp block.
        for (const QRect& rect : event->region()) {
            const QRect pixels(QPoint(rect.left() / zoom_, rect.top() / zoom_),
                               QPoint(rect.right() / zoom_, rect.bottom() / zoom_));
            painter.drawImage(QTransform::fromScale(zoom_, zoom_).mapRect(pixels), grid, pixels);
        }
    } else {
        // At 125% or 150% a pixel cannot be a whole block: by nearest neighbour some would cover
        // one device pixel and others two. Each device pixel is worked out here instead, at the
        // display's resolution, from the share of it that each surface pixel covers; drawn at that
        // same resolution it is copied 1:1.
        for (const QRect& rect : event->region()) {
            const QRect device = devicePixels(rect, ratio);
            QImage part(device.size(), QImage::Format_RGB32);
            magnifyByArea(surface_.picture(), scale,
                          {device.left(), device.top(), device.width(), device.height()},
                          pixelsOf(part));
            part.setDevicePixelRatio(ratio);
            painter.drawImage(QPointF(device.topLeft()) / ratio, part);
        }
    }
    // At one device pixel per surface pixel the surface's own letters are as sharp as any.
    if (std::abs(scale - 1) > 1e-6)
        paintSharpLabels(painter, event->region(), ratio);
}

// The labels' letters, magnified with the surface, would be as blocky as its pixels. They are
// written again at the display's resolution over the pixels where the label still shows, and
// only there: whatever the game painted over a label shows as it is on the surface.
void SurfaceView::paintSharpLabels(QPainter& painter, const QRegion& exposed, qreal ratio) const {
    const QTransform magnify = QTransform::fromScale(zoom_, zoom_);
    for (int index = 0; index < surface_.labelCount(); ++index) {
        const QRegion shows = magnify.map(regionOf(surface_.labelShows(index))) & exposed;
        if (shows.isEmpty())
            continue;
        const QRect box = labelBox(index);
        painter.save();
        painter.setClipRegion(shows);
        painter.drawImage(QPointF(devicePixels(magnify.mapRect(box), ratio).topLeft()) / ratio,
                          sharpLabel(index, ratio));
        painter.restore();
    }
}

QRect SurfaceView::labelBox(int index) const {
    return rectOf(surface_.label(index).rect.intersected(DrawingSurface::Grid));
}

// A label's whole box at the display's resolution, written once for each zoom and ratio.
// Written anew with every repaint, Qt 6.11 placed a centred title a thirtieth of a device pixel
// further left from the second time on (its letters' widths, read back from its glyph cache, add
// up a little differently), so that the title showed one way or the other from run to run, by
// whether it had been repainted before the player saw it.
const QImage& SurfaceView::sharpLabel(int index, qreal ratio) const {
    const qreal scale = zoom_ * ratio;
    if (zoom_ != sharpZoom_ || ratio != sharpRatio_) {
        sharpLabels_.assign(static_cast<std::size_t>(surface_.labelCount()), QImage());
        sharpZoom_ = zoom_;
        sharpRatio_ = ratio;
    }
    QImage& sharp = sharpLabels_.at(static_cast<std::size_t>(index));
    if (!sharp.isNull())
        return sharp;
    const QRect device =
        devicePixels(QTransform::fromScale(zoom_, zoom_).mapRect(labelBox(index)), ratio);
    sharp = QImage(device.size(), QImage::Format_RGB32);
    sharp.fill(QColor::fromRgb(static_cast<QRgb>(surface_.labelBackground(index))));
    surface_.writeLabelLetters(index, {pixelsOf(sharp), scale, device.left(), device.top()});
    sharp.setDevicePixelRatio(ratio);
    return sharp;
}

} // namespace zepa
