// A plain Qt window with the game window's size and kinds of controls, repainting the boxes the
// game repaints at the game's rates: what the game is measured against.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace zepa::bench {

constexpr int ClientWidth = 446;
constexpr int ClientHeight = 277;

// The boxes the game repaints: a gauge segment every 30 ms while a jump charges, the jumper every
// 150 ms while it stands and blinks, and every 80 ms while it flies.
constexpr QRect GaugeSegment(189, 231, 11, 32);
constexpr QRect Jumper(27, 186, 4, 3);
constexpr int GaugeMs = 30;
constexpr int BlinkMs = 150;
constexpr int FlightStepMs = 80;

// Shows a picture of the client area's size, as the game's surface view does.
class ImageView : public QWidget {
public:
    ImageView(QImage& image, QWidget* parent) : QWidget(parent), image_(image) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(0, 0, ClientWidth, ClientHeight);
    }

    // Fills a box with the other of two colours and asks for a repaint of just that box.
    void toggle(const QRect& box) {
        const QRgb yellow = qRgb(255, 255, 0);
        const QRgb next = image_.pixel(box.topLeft()) == yellow ? qRgb(192, 192, 192) : yellow;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
            std::fill(line + box.left(), line + box.right() + 1, next);
        }
        update(box);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        for (const QRect& rect : event->region())
            painter.drawImage(rect, image_, rect);
    }

private:
    QImage& image_;
};

// Starts a timer that repaints a box at the given period.
void repaintEvery(QTimer& timer, int period, ImageView& view, const QRect& box) {
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &view, [&view, box] { view.toggle(box); });
    timer.start(period);
}

// The window and its controls; the timers start repainting once asked to.
class PlainWindow : public QWidget {
public:
    PlainWindow() : picture_(ClientWidth, ClientHeight, QImage::Format_RGB32) {
        setWindowTitle(QStringLiteral("ZEPA baseline"));
        setFixedSize(ClientWidth, ClientHeight);
        picture_.fill(QApplication::palette().color(QPalette::Button));
        paintTitle();
        first_.setGeometry(24, 232, 137, 33);
        second_.setGeometry(288, 232, 137, 33);
        list_.setEditable(true);
        list_.addItems({QStringLiteral("MANIA"), QStringLiteral("DIFFICULT"),
                        QStringLiteral("NORMAL"), QStringLiteral("EASY")});
        list_.setCurrentIndex(2);
        list_.setGeometry(184, 168, 153, 20);
        first_.setFocus();
    }

    // A charging gauge and the jumper blinking beside it.
    void charge() {
        repaintEvery(gauge_, GaugeMs, view_, GaugeSegment);
        rest();
    }
    // The jumper blinking where it stands.
    void rest() { repaintEvery(blink_, BlinkMs, view_, Jumper); }
    // The jumper in flight.
    void fly() { repaintEvery(flight_, FlightStepMs, view_, Jumper); }

    const QTimer& gaugeTimer() const { return gauge_; }

private:
    // The same words in the same Japanese Gothic face as the game's title and level caption:
    // loading and rasterising that face is part of the visible work a start does.
    void paintTitle() {
        QPainter painter(&picture_);
        painter.setPen(QApplication::palette().color(QPalette::ButtonText));
        QFont title(QStringLiteral("IPAPGothic"));
        title.setPixelSize(63);
        title.setBold(true);
        painter.setFont(title);
        painter.drawText(QRect(16, 32, 409, 97), Qt::AlignHCenter, QStringLiteral("ZEPA GAME"));
        QFont caption(QStringLiteral("IPAPGothic"));
        caption.setPointSize(12);
        painter.setFont(caption);
        painter.drawText(QRect(112, 168, 97, 25), Qt::AlignLeft, QStringLiteral("LEVEL"));
    }

    QImage picture_;
    ImageView view_{picture_, this};
    QPushButton first_{QStringLiteral("START"), this};
    QPushButton second_{QStringLiteral("EXIT"), this};
    QComboBox list_{this};
    QTimer gauge_;
    QTimer blink_;
    QTimer flight_;
};

} // namespace zepa::bench
