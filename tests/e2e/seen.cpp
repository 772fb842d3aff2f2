// What a player reads off the game's window, and the game's own pictures to hold it against.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/seen.h"

#include "qt/game_window.h"
#include "qt/surface_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>

namespace zepa::e2e {

using namespace seen;

namespace {

// Plays a round on the game's window with every jump charged for the same number of gauge
// ticks; its last picture if the round ends with the wanted result label.
QImage roundEndingWith(std::uint64_t seed, int ticks, GameLabel wanted) {
    // With the manual clock the timers are driven by the loops below, so the round runs as fast as
    // its handlers do and the tick counts are exact.
    Form1 game(seed, Form1::Clock::Manual);
    game.Command1_Click(); // START
    // The caps of 50 jumps and 1000 flight ticks keep a round that never finishes from hanging the
    // tests; it then fails the label check below and gives a null image.
    for (int jump = 0; jump < 50 && game.round().GameState != GameStateValue::Finished; ++jump) {
        game.Command1_Click(); // JUMP: the gauge starts
        for (int tick = 0; tick < ticks; ++tick)
            game.Timer1_Timer();
        game.Command1_MouseDown();
        game.Command1_MouseUp();
        for (int tick = 0; tick < 1000 && game.round().GameState == GameStateValue::Flying; ++tick)
            game.Timer2_Timer();
    }
    if (!game.surface().isLabelVisible(wanted))
        return {};
    // A deep copy, because `game` is destroyed on return and the picture must outlive it.
    return surfaceImage(game.surface()).copy();
}

// The window's field as the game paints it on a display of `factor` device pixels per pixel.
QImage shownAt(Form1& window, int factor) {
    QImage shown(QSize(S::Width, S::Height) * factor, QImage::Format_RGB32);
    shown.setDevicePixelRatio(factor);
    window.findChild<SurfaceView*>()->render(&shown);
    // Back to 1, so that the picture's size and coordinates are plain device pixels for whoever
    // compares it.
    shown.setDevicePixelRatio(1);
    return shown;
}

} // namespace

const Reference& Reference::get() {
    // Built on the first call, which plays whole rounds, and shared by every later one.
    static const Reference reference;
    return reference;
}

Reference::Reference() {
    Form1 window(1, Form1::Clock::Manual);
    title = surfaceImage(window.surface()).copy();
    for (const int factor : {2, 3})
        titleShown[factor] = shownAt(window, factor);
    // The mask drops the alpha byte, so an opaque 0xFFC0C0C0 would be kept as 0xC0C0C0. The title
    // has to be painted before this.
    buttonFace = static_cast<Colour>(title.pixel(0, 0) & 0xFFFFFFU);
    // Full-strength jumps end in a fall; jumps of middling strength reach the goal on some
    // courses.
    gameOver = roundEndingWith(1, GaugeSegments, Label2);
    // The first seed that wins ends the search; a round with any other end gives a null image,
    // which keeps the loop going.
    for (std::uint64_t seed = 1; seed < 1000 && congratulations.isNull(); ++seed)
        congratulations = roundEndingWith(seed, 10, Label3);
}

int titleMismatches(const Shot& shot) {
    const Reference& reference = Reference::get();
    // Only factors 2 and 3 have a picture of their own; any other, 1 included, is held against the
    // plain title.
    const auto shown = reference.titleShown.find(shot.factor);
    return shot.mismatches(shown == reference.titleShown.end() ? reference.title : shown->second,
                           {MainButton, ExitButton, LevelList});
}

// Counts the positions whose block is not wholly the colour read there. QRect's bottom() and
// right() are inclusive, hence the <=.
int splitBlocks(const Shot& shot, const QRect& area) {
    int split = 0;
    for (int r = area.top(); r <= area.bottom(); ++r)
        for (int c = area.left(); c <= area.right(); ++c)
            split += !shot.blockIs(c, r, shot.at(c, r));
    return split;
}

bool courseShown(const Shot& shot) {
    return shot.atUnits(300, 3400) == DarkGreen && shot.atUnits(3000, 500) == White;
}

// Zero means a gauge with nothing lit, while nullopt means the area is not a cleanly drawn gauge
// at all, so callers must keep the two apart.
std::optional<int> litSegments(const Shot& shot) {
    const Colour face = Reference::get().buttonFace;
    int lit = 0;
    while (lit < GaugeSegments && shot.count(gaugeSegment(lit), YellowSegment) ==
                                      gaugeSegment(lit).width() * gaugeSegment(lit).height())
        ++lit;
    const int yellow = shot.count(Gauge, YellowSegment);
    int expectedYellow = 0;
    for (int k = 0; k < lit; ++k)
        expectedYellow += gaugeSegment(k).width() * gaugeSegment(k).height();
    const int area = Gauge.width() * Gauge.height();
    // Yellow beyond the unbroken run from segment 0 is refused: with 0, 1 and 3 lit, `lit` stops
    // at 2 and the yellow of 3 makes the counts differ. Whatever is not yellow must be button
    // face.
    if (yellow != expectedYellow || shot.count(Gauge, face) != area - yellow)
        return std::nullopt;
    return lit;
}

bool launched(const Shot& shot) {
    return shot.count(FirstStepBand, [](Colour c) { return c == Navy || c == Red; }) > 0;
}

// One differing pixel in either comparison is enough to rule that result out, so a half-painted
// label gives nullopt.
std::optional<GameLabel> result(const Shot& shot) {
    const Reference& reference = Reference::get();
    if (shot.mismatches(reference.gameOver, {}, ResultLabel) == 0)
        return Label2;
    if (shot.mismatches(reference.congratulations, {}, ResultLabel) == 0)
        return Label3;
    return std::nullopt;
}

bool textShade(Colour c, Colour background, Colour text) {
    // Each channel the same share of the way from the background to the text, give or take 2.
    const auto channel = [](Colour v, int shift) { return int((v >> shift) & 0xFF); };
    // Holds a shift, 16 for red, 8 for green or 0 for blue. The channel with the widest span gives
    // the most precise share.
    int widest = 16;
    for (const int shift : {8, 0})
        if (std::abs(channel(text, shift) - channel(background, shift)) >
            std::abs(channel(text, widest) - channel(background, widest)))
            widest = shift;
    const int span = channel(text, widest) - channel(background, widest);
    // For black text on 0xC0C0C0, the shade 0x606060 gives (96 - 192) / -192 = 0.5. When text and
    // background are equal the share is 0, and only colours within 2 of them pass.
    const double share =
        span == 0 ? 0.0 : double(channel(c, widest) - channel(background, widest)) / span;
    if (share < 0.0 || share > 1.0)
        return false;
    for (const int shift : {16, 8, 0}) {
        const double expected = channel(background, shift) +
                                share * (channel(text, shift) - channel(background, shift));
        if (std::abs(expected - channel(c, shift)) > 2.0)
            return false;
    }
    return true;
}

void expectFreshCourse(const Shot& course) {
    const Colour face = Reference::get().buttonFace;
    EXPECT_EQ(
        course.count(WholeSurface, [face](Colour c) { return c != face; }, {Field, MainButton}), 0)
        << "the field's edges are not where the pixel mapping puts them";
    const std::set<Colour> gameColours = {White, DarkGreen, Lime, Magenta, Navy, Red};
    EXPECT_EQ(course.count(Field, [&](Colour c) { return gameColours.count(c) == 0; }), 0)
        << "colours on the field that the game never paints";
    const QRect topRow(Field.left(), Field.top(), Field.width(), 1);
    EXPECT_EQ(course.count(topRow, White), topRow.width());
    const QRect& jumper = StartingJumper;
    const QRect startBlock = pixelsOf(270, 3100, 520, 3650);
    // The jumper may stand over part of the block, so its rectangle is left out of the count and
    // their overlap is taken off the expected area.
    EXPECT_EQ(course.count(startBlock, [](Colour c) { return c == DarkGreen; }, {jumper}),
              startBlock.width() * startBlock.height() -
                  startBlock.intersected(jumper).width() * startBlock.intersected(jumper).height());
    const QRect goal = pixelsOf(6120, 3100, 6370, 3650);
    EXPECT_EQ(course.count(goal, Magenta), goal.width() * goal.height());
    EXPECT_GT(course.count(Field, Lime), 1000);
    const int jumperArea = jumper.width() * jumper.height();
    // Either colour will do, but it must fill the whole rectangle; a mixture fails.
    EXPECT_TRUE(course.count(jumper, Navy) == jumperArea ||
                course.count(jumper, Red) == jumperArea);
}

std::vector<QRect> inkGroups(const QImage& bar) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < bar.height(); ++y)
        for (int x = 0; x < bar.width(); ++x)
            ++counts[bar.pixel(x, y) & 0xFFFFFFU];
    if (counts.empty())
        return {};
    // The commonest colour is taken for the face, so this needs a bar with more bare face than ink
    // of any one colour.
    const QRgb face =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    // Ink stands out from the face; a hairline along the bar's edge is no ink.
    const auto ink = [&](int x, int y) {
        return std::abs(qGray(bar.pixel(x, y)) - qGray(face)) > 48;
    };
    const int gap = std::max(1, bar.height() / 2);
    std::vector<QRect> groups;
    int lastInk = -gap - 1;
    for (int x = 0; x < bar.width(); ++x) {
        QRect column;
        // Skips the top row and the bottom two, where the hairline would otherwise join every
        // column into one group.
        for (int y = 1; y < bar.height() - 2; ++y)
            if (ink(x, y))
                column |= QRect(x, y, 1, 1);
        if (column.isNull())
            continue;
        // A bar 20 high has a gap of 10: after ink at x = 30, ink at 40 still joins the group and
        // ink at 41 starts a new one.
        if (x - lastInk > gap || groups.empty())
            groups.push_back(column);
        else
            groups.back() |= column;
        lastInk = x;
    }
    return groups;
}

} // namespace zepa::e2e
