// Painting the drawing surface into the window.
#include "game/surface_view.h"

#include <QPaintEvent>
#include <QPainter>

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
    if (zoom_ == 1) {
        update(pixels);
        return;
    }
    QRegion magnified;
    for (const QRect& rect : pixels)
        magnified += QRect(rect.topLeft() * zoom_, rect.size() * zoom_);
    update(magnified);
}

void SurfaceView::paintEvent(QPaintEvent* event) {
    // Nearest-neighbour magnification (no smooth transform) keeps every pixel a sharp block.
    QPainter painter(this);
    for (const QRect& rect : event->region()) {
        const QRect pixels(QPoint(rect.left() / zoom_, rect.top() / zoom_),
                           QPoint(rect.right() / zoom_, rect.bottom() / zoom_));
        painter.drawImage(QRect(pixels.topLeft() * zoom_, pixels.size() * zoom_), surface_.image(),
                          pixels);
    }
}

} // namespace zepa
