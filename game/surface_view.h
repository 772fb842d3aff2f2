// The widget that shows the drawing surface across the window's client area.
#pragma once

#include "drawing/surface.h"

#include <QWidget>

namespace zepa {

// Shows the surface 1:1 in logical pixels. On a denser display Qt magnifies it by
// nearest neighbour, so every game pixel stays a crisp block. Painting only reads.
class SurfaceView : public QWidget {
    Q_OBJECT

public:
    SurfaceView(const DrawingSurface& surface, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const DrawingSurface& surface_;
};

} // namespace zepa
