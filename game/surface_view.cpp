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

void SurfaceView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    for (const QRect& rect : event->region())
        painter.drawImage(rect, surface_.image(), rect);
}

} // namespace zepa
