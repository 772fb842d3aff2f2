// The window's own title bar: its title, its close button, and moving the window by dragging it.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/title_bar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>

namespace zepa {

namespace {

// Room around the title and the button, in logical pixels.
constexpr int Margin = 6;

// The desktop's font, bold. Every property is set on it, so that none follows the window's font
// when a zoom magnifies that.
QFont barFont() {
    const QFont desktop = QApplication::font();
    QFont font(desktop.family());
    if (desktop.pointSizeF() > 0)
        font.setPointSizeF(desktop.pointSizeF());
    else
        font.setPixelSize(desktop.pixelSize());
    font.setBold(true);
    return font;
}

// How strongly the title and the close button show: in full while the window is active, faded
// while it is not.
qreal inkStrength(const QWidget& widget) {
    return widget.isActiveWindow() ? 1.0 : 0.5;
}

} // namespace

CloseButton::CloseButton(QWidget* parent) : QAbstractButton(parent) {
    // Frames take no keyboard focus: Tab stays among the game's own controls.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Close"));
    setToolTip(QStringLiteral("Close"));
    setAttribute(Qt::WA_Hover);
}

QSize CloseButton::sizeHint() const {
    const int side = fontMetrics().height() + Margin;
    return {side, side};
}

void CloseButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF round = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A round face shows under the pointer and deepens while pressed, as GNOME's buttons do.
    if (isDown() || underMouse()) {
        const QColor face = palette().color(QPalette::Window);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? face.darker(135) : face.darker(115));
        painter.drawEllipse(round);
    }
    painter.setOpacity(inkStrength(*this));
    const qreal arm = round.width() / 6;
    const QPointF centre = round.center();
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
    painter.drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
}

TitleBar::TitleBar(QWidget* window) : QWidget(window), close_(new CloseButton(this)) {
    setFont(barFont());
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedHeight(close_->sizeHint().height() + 2 * Margin);
    close_->resize(close_->sizeHint());
    connect(close_, &QAbstractButton::clicked, window, &QWidget::close);
}

void TitleBar::resizeEvent(QResizeEvent* /*event*/) {
    close_->move(width() - Margin - close_->width(), (height() - close_->height()) / 2);
}

bool TitleBar::event(QEvent* event) {
    // Qt passes the window's activation on to its child widgets, but repaints them only where
    // the palette differs between active and inactive windows; the bar and its button fade
    // whatever the palette.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        update();
    return QWidget::event(event);
}

void TitleBar::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QColor face = palette().color(QPalette::Window);
    painter.fillRect(rect(), face.darker(108));
    // A hairline parts the bar from the window's content, as under a desktop's own frame.
    painter.fillRect(QRect(0, height() - 1, width(), 1), face.darker(130));
    // The title stays centred on the window and gives way to the button.
    const int room = std::max(0, width() - 2 * (close_->width() + 2 * Margin));
    const QRect titleArea((width() - room) / 2, 0, room, height() - 1);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setOpacity(inkStrength(*this));
    painter.drawText(
        titleArea, Qt::AlignCenter,
        fontMetrics().elidedText(window()->windowTitle().trimmed(), Qt::ElideRight, room));
}

void TitleBar::mousePressEvent(QMouseEvent* event) {
    // The desktop moves the window: a Wayland program cannot place itself.
    if (event->button() == Qt::LeftButton && window()->windowHandle() != nullptr &&
        window()->windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace zepa
