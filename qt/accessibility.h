// What a screen reader finds in the window besides its controls: the captions and the power gauge,
// which exist only as pixels on the surface, each with a stand-in object of its own; and how it
// hears the main button change with the round.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/surface.h"
#include "game/round.h"

#include <QAccessible>
#include <QLabel>
#include <QWidget>

#include <vector>

class QAbstractButton;
class QTransform;

namespace zepa {

// Lets Qt's accessibility find the stand-ins below and the game's window (a frame, as a screen
// reader expects a top-level window to be). Installing it again does nothing.
void installAccessibleInterfaces();

// A caption painted on the surface, where it sits: it paints nothing and takes no input, so the
// picture stays exactly the surface's. It is a QLabel so that a buddy gives the control it names
// a labelled-by relation, which screen readers read as that control's name.
class CaptionStandIn : public QLabel {
    Q_OBJECT

public:
    CaptionStandIn(const QString& caption, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The power gauge as a value: how many of its segments are lit. Like the captions it paints
// nothing; the surface shows the segments.
class GaugeStandIn : public QWidget {
    Q_OBJECT

public:
    GaugeStandIn(int segments, QWidget* parent);

    int segments() const { return segments_; }
    int lit() const { return lit_; }
    // Tells assistive technology when the value moves.
    void setLit(int lit);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int segments_;
    int lit_ = 0;
};

// What a screen reader finds of the surface: a stand-in for each of its labels and one for the
// gauge, children of the window over their places, shown and hidden with what the surface shows.
class SurfaceStandIns {
public:
    // The level list is named by the "LEVEL" label's stand-in.
    SurfaceStandIns(const DrawingSurface& surface, QWidget& window, QWidget& levelList);

    // Puts each over its place, at the window's magnification.
    void place(const QTransform& place);
    // Brings them in line with the surface and the round: a result that has just appeared is
    // announced, and the playing field is described by it.
    void sync(const Round& round, QWidget& field);
    // The round's result where the surface shows one, else nothing.
    QString result() const;

private:
    const DrawingSurface& surface_;
    std::vector<CaptionStandIn*> captions_; // one for each label, in its order
    GaugeStandIn* gauge_;
};

// Gives the button a new caption and what it now does, and has a screen reader say them where the
// button has the focus.
void relabel(QAbstractButton& button, const QString& caption, const QString& description);

// Says the result that has just been shown, where Qt announces (6.8 on). Before that, Qt's AT-SPI
// bridge passes on neither announcements nor alert events, and Orca 43 speaks a notification
// that shows in only some rounds; there the result is said with the main button instead (below).
void announceResult(CaptionStandIn& result);
// What the main button does, as a screen reader is told it: where Qt cannot announce, the result
// that shows comes first, so that it is said whenever the button is presented, once and every
// time. Elsewhere, and with no result, it is just what the button does.
QString withResult(const QString& result, const QString& description);

} // namespace zepa
