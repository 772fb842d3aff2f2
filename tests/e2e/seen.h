// What the end-to-end tests look for on the screen: the game's places, its own pictures painted
// on Qt's offscreen platform, and what a player reads off the gauge, the jumper and the labels.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/surface.h"
#include "game/round.h"
#include "tests/e2e/driver.h"
#include "tests/support/as_seen.h"

#include <QImage>
#include <QRect>

#include <map>
#include <optional>
#include <vector>

namespace zepa::e2e {

using S = DrawingSurface;

// How long a whole jump may take: the highest arc is about 60 ticks of 80 ms.
constexpr int FlightWait = 20000;

// A rectangle of drawing units as the pixels it covers.
inline QRect pixelsOf(int x1, int y1, int x2, int y2) {
    return QRect(QPoint(S::column(x1), S::row(y1)), QPoint(S::column(x2), S::row(y2)));
}

// Places in the window's pixels at zoom 1.
constexpr QRect MainButton(24, 232, 137, 33);
constexpr QRect ExitButton(288, 232, 137, 33);
constexpr QRect LevelList(184, 168, 153, 20);
constexpr QRect ResultLabel(152, 120, 137, 15);
constexpr QRect TitleLetters(16, 32, 409, 97);
constexpr QRect WholeSurface(0, 0, 446, 277);
// Two places on the main button far enough apart that a press on one and then on the other is
// never taken for a double-click.
constexpr QPoint ButtonLeftPart(40, 240);
constexpr QPoint ButtonRightPart(140, 250);

const QRect Field = pixelsOf(200, 200, 6500, 3650);
const QRect Gauge = pixelsOf(2800, 3800, 6350, 4300);
constexpr int GaugeSegments = 18;
inline QRect gaugeSegment(int k) {
    return pixelsOf(2800 + 200 * k, 3800, 2950 + 200 * k, 4300);
}
// The jumper where it stands when a round starts, on the start block.
const QRect StartingJumper = pixelsOf(380, 3060, 420, 3100);
// Right of the jumper's first place, where its first step in any launch is drawn; no platform
// can lie there, so the band is white until the jumper moves.
const QRect FirstStepBand = pixelsOf(440, 200, 480, 3090);

// The game's own pictures, painted by its window on the offscreen platform.
struct Reference {
    QImage title;
    // The title as a display of 2 or 3 device pixels per pixel shows it (labels are written at
    // the display's resolution, not magnified).
    std::map<int, QImage> titleShown;
    Colour buttonFace = 0;
    QImage gameOver;        // a round that ended in a fall
    QImage congratulations; // a round that reached the goal

    static const Reference& get();

private:
    Reference();
};

// The title as the game paints it, every surface pixel not under a control.
int titleMismatches(const Shot& shot);
// How many pixels of the area show more than one colour in their block: none where the picture
// is magnified, many where letters are written at the display's resolution.
int splitBlocks(const Shot& shot, const QRect& area);
// A round has begun: the start block and the white field show.
bool courseShown(const Shot& shot);
// How many gauge segments are lit, if the gauge shows what it may: segments lit from the left
// without a hole, everything else in the gauge area the button face.
std::optional<int> litSegments(const Shot& shot);
// Whether the jumper has left its first place: its colours right of it, in the first step's band.
bool launched(const Shot& shot);
// Which result label the window shows, pixel for pixel as the game paints it; none while the
// label area shows anything else.
std::optional<GameLabel> result(const Shot& shot);
// Whether a colour is one that smoothed letters of the one colour give on the other.
bool textShade(Colour c, Colour background, Colour text);
// The groups of ink in a picture of a title bar, left to right: runs of columns that hold
// something other than the bar's own colour (its most common one), apart by at least half the
// bar's height, each as the box around its ink.
std::vector<QRect> inkGroups(const QImage& bar);
// What every course shows when a round starts: the button face around a white field, the start
// and goal blocks, platforms, and the jumper on the start block.
void expectFreshCourse(const Shot& course);

} // namespace zepa::e2e
