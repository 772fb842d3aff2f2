// Painting the drawing surface into the window.
#include "game/surface_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTransform>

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
    // Nearest-neighbour magnification (no smooth transform) keeps every pixel a sharp block.
    QPainter painter(this);
    for (const QRect& rect : event->region()) {
        const QRect pixels(QPoint(rect.left() / zoom_, rect.top() / zoom_),
                           QPoint(rect.right() / zoom_, rect.bottom() / zoom_));
        painter.drawImage(QTransform::fromScale(zoom_, zoom_).mapRect(pixels), surface_.image(),
                          pixels);
    }
}

} // namespace zepa
