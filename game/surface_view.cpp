// Painting the drawing surface into the window.
#include "game/surface_view.h"

#include "drawing/magnify.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTransform>

#include <cmath>

namespace zepa {

SurfaceView::SurfaceView(const DrawingSurface& surface, QWidget* parent)
    : QWidget(parent), surface_(surface) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, DrawingSurface::Width, DrawingSurface::Height);
}

void SurfaceView::setZoom(int zoom) {
    zoom_ = zoom;
    setGeometry(0, 0, DrawingSurface::Width * zoom, DrawingSurface::Height * zoom);
    update();
}

void SurfaceView::surfaceChanged(const QRegion& pixels) {
    update(zoom_ == 1 ? pixels : QTransform::fromScale(zoom_, zoom_).map(pixels));
}

void SurfaceView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Device pixels per surface pixel: the zoom times the display's own ratio.
    const qreal ratio = painter.deviceTransform().m11();
    const qreal scale = zoom_ * ratio;
    if (std::abs(scale - std::round(scale)) < 1e-6) {
        // A whole multiple: nearest-neighbour magnification (no smooth transform) keeps every
        // pixel an exact, sharp block.
        for (const QRect& rect : event->region()) {
            const QRect pixels(QPoint(rect.left() / zoom_, rect.top() / zoom_),
                               QPoint(rect.right() / zoom_, rect.bottom() / zoom_));
            painter.drawImage(QTransform::fromScale(zoom_, zoom_).mapRect(pixels), surface_.image(),
                              pixels);
        }
        return;
    }
    // At 125% or 150% a pixel cannot be a whole block: by nearest neighbour some would cover one
    // device pixel and others two. Each device pixel is worked out here instead, at the display's
    // resolution, from the share of it that each surface pixel covers; drawn at that same
    // resolution it is copied 1:1.
    for (const QRect& rect : event->region()) {
        const QRectF exposed(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio);
        const QRect device(QPoint(static_cast<int>(std::floor(exposed.left())),
                                  static_cast<int>(std::floor(exposed.top()))),
                           QPoint(static_cast<int>(std::ceil(exposed.right())) - 1,
                                  static_cast<int>(std::ceil(exposed.bottom())) - 1));
        QImage part = magnifyByArea(surface_.image(), scale, device);
        part.setDevicePixelRatio(ratio);
        painter.drawImage(QPointF(device.topLeft()) / ratio, part);
    }
}

} // namespace zepa
