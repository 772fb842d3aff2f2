// Tests of how the grid shows on displays whose scale is not a whole number: every game pixel keeps
// the same weight wherever it lies, whole scales keep exact blocks, and magnified labels keep
// sharp letters where they still show.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/magnify.h"
#include "qt/game_window.h"
#include "qt/surface_view.h"
#include "tests/support/as_seen.h"
#include "tests/support/round_player.h"
#include "tests/support/weight.h"

#include <QFont>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zepa {
namespace {

using State = GameStateValue;

// The desktop scales between 1 and 2 that KDE and GNOME offer.
constexpr double FractionalScales[] = {1.25, 1.5, 1.75};

// The weight of the block against what a block of its size weighs on a display of that scale.
double relativeWeight(const QImage& shown, double scale, const QRect& block, int pixels,
                      Colour colour, Colour around) {
    return weight(shown, scale, block, colour, around) / (pixels * scale * scale);
}

// The view as a display of the given device pixel ratio shows it.
QImage shownAt(QWidget& view, double ratio) {
    QImage shown(int(std::ceil(view.width() * ratio)), int(std::ceil(view.height() * ratio)),
                 QImage::Format_RGB32);
    shown.setDevicePixelRatio(ratio);
    shown.fill(Qt::black);
    view.render(&shown);
    return shown;
}

TEST(FractionalScale, EveryBlockWeighsItsSizeWhereverItLies) {
    // Blocks the size of a single pixel, the jumper both ways round, a gauge segment and a
    // platform, each placed at every offset that a scale's pattern of device pixels repeats over.
    const QSize blocks[] = {{1, 1}, {2, 2}, {3, 3}, {3, 4}, {4, 3}, {11, 32}, {30, 2}};
    for (const double scale : FractionalScales)
        for (const QSize size : blocks)
            for (int dx = 0; dx < 4; ++dx)
                for (int dy = 0; dy < 4; ++dy) {
                    QImage grid(48, 48, QImage::Format_RGB32);
                    grid.fill(seen::White);
                    const QRect block(QPoint(5 + dx, 5 + dy), size);
                    QPainter(&grid).fillRect(block, QColor::fromRgb(seen::Navy));
                    const QRect device(0, 0, int(48 * scale), int(48 * scale));
                    QImage shown(device.size(), QImage::Format_RGB32);
                    magnifyByArea({reinterpret_cast<const std::uint32_t*>(grid.constBits()),
                                   grid.width(), grid.height(), grid.width()},
                                  scale, {0, 0, device.width(), device.height()},
                                  {reinterpret_cast<std::uint32_t*>(shown.bits()), shown.width(),
                                   shown.height(), shown.width()});
                    EXPECT_NEAR(relativeWeight(shown, scale, block, size.width() * size.height(),
                                               seen::Navy, seen::White),
                                1.0, 0.05)
                        << size.width() << " x " << size.height() << " at " << block.x() << ","
                        << block.y() << ", scale " << scale;
                    // A device pixel that lies inside the block shows its colour exactly.
                    const QPoint middle(int((block.left() + size.width() / 2.0) * scale),
                                        int((block.top() + size.height() / 2.0) * scale));
                    if (size.width() >= 3 && size.height() >= 3) {
                        EXPECT_EQ(shown.pixel(middle) & 0xFFFFFF, seen::Navy);
                    }
                }
}

// A window of a seeded round, shown on a display of fractional scale.
class FractionalWindow : public ::testing::TestWithParam<double> {
protected:
    FractionalWindow() : window(7, Form1::Clock::Manual) {
        window.show();
        view = window.findChild<SurfaceView*>();
        window.Command1_Click(); // START
    }

    QImage shown() { return shownAt(*view, GetParam()); }
    QImage grid() const { return surfaceImage(window.surface()); }
    Colour at(QPoint p) const { return window.surface().pixelAt(p.x(), p.y()); }

    // The grid pixels of one colour that touch each other, as blocks with their pixel counts.
    struct Patch {
        QRect box;
        int pixels = 0;
    };
    std::vector<Patch> patches(Colour colour) const {
        const QRect field(0, 0, DrawingSurface::Width, DrawingSurface::Height);
        std::vector<bool> seenBefore(std::size_t(field.width() * field.height()), false);
        std::vector<Patch> found;
        for (int y = 0; y < field.height(); ++y)
            for (int x = 0; x < field.width(); ++x) {
                if (seenBefore[std::size_t(y * field.width() + x)] || at({x, y}) != colour)
                    continue;
                Patch patch;
                std::vector<QPoint> open{{x, y}};
                seenBefore[std::size_t(y * field.width() + x)] = true;
                while (!open.empty()) {
                    const QPoint p = open.back();
                    open.pop_back();
                    patch.box |= QRect(p, QSize(1, 1));
                    ++patch.pixels;
                    for (const QPoint d :
                         {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                        const QPoint q = p + d;
                        const std::size_t i = std::size_t(q.y() * field.width() + q.x());
                        if (field.contains(q) && !seenBefore[i] && at(q) == colour) {
                            seenBefore[i] = true;
                            open.push_back(q);
                        }
                    }
                }
                found.push_back(patch);
            }
        return found;
    }

    // True when every grid pixel around the box, one pixel wide, has the colour `around`.
    bool surrounded(const QRect& box, Colour around) const {
        const QRect ring = box.adjusted(-1, -1, 1, 1);
        for (int y = ring.top(); y <= ring.bottom(); ++y)
            for (int x = ring.left(); x <= ring.right(); ++x)
                if (!box.contains(x, y) && at({x, y}) != around)
                    return false;
        return true;
    }

    Form1 window;
    SurfaceView* view = nullptr;
};

TEST_P(FractionalWindow, EveryPlatformWeighsItsSize) {
    const double scale = GetParam();
    const QImage picture = shown();
    const std::vector<Patch> platforms = patches(seen::Lime);
    ASSERT_GE(platforms.size(), 5U);
    for (const Patch& platform : platforms) {
        ASSERT_TRUE(surrounded(platform.box, seen::White));
        EXPECT_NEAR(
            relativeWeight(picture, scale, platform.box, platform.pixels, seen::Lime, seen::White),
            1.0, 0.05)
            << "the platform at " << platform.box.x() << "," << platform.box.y();
    }
}

TEST_P(FractionalWindow, TheJumperWeighsItsSizeAtEveryStepOfAFlight) {
    const double scale = GetParam();
    RoundPlayer player(window);
    ASSERT_TRUE(player.charge(14) && player.launch());
    int measured = 0;
    for (int step = 0; step < 60 && window.round().GameState == State::Flying; ++step) {
        const QImage before = grid().copy();
        window.Timer2_Timer();
        // The jumper's block at this step: the grid pixels that this step turned navy.
        Patch drawn;
        for (int y = 0; y < DrawingSurface::Height; ++y)
            for (int x = 0; x < DrawingSurface::Width; ++x)
                if (grid().pixel(x, y) != before.pixel(x, y) && at({x, y}) == seen::Navy) {
                    drawn.box |= QRect(x, y, 1, 1);
                    ++drawn.pixels;
                }
        if (drawn.pixels == 0 || drawn.pixels != drawn.box.width() * drawn.box.height() ||
            !surrounded(drawn.box, seen::White))
            continue; // above the field, or touching a platform or its own trail
        ++measured;
        EXPECT_NEAR(
            relativeWeight(shown(), scale, drawn.box, drawn.pixels, seen::Navy, seen::White), 1.0,
            0.05)
            << "step " << step << ", the jumper at " << drawn.box.x() << "," << drawn.box.y();
    }
    EXPECT_GE(measured, 10) << "too few steps in the open to measure";
}

INSTANTIATE_TEST_SUITE_P(Scales, FractionalWindow, ::testing::ValuesIn(FractionalScales),
                         [](const auto& info) {
                             return "x" + std::to_string(int(std::lround(info.param * 100)));
                         });

// A surface holding the title in black on white, as the game sets it, shown by a view of its own.
class SharpLabel : public ::testing::Test {
protected:
    SharpLabel() : surface(seen::White, letters), view(surface, nullptr) {
        label = surface.addLabel({{16, 32, 409, 97},
                                  "ZEPA GAME",
                                  {LabelFace::Gothic, {48}, true},
                                  LabelAlignment::Centre,
                                  NoColour,
                                  0x000000,
                                  false});
        surface.showLabel(label);
    }

    // The ink in a rectangle of grid pixels as `scale` device pixels each show it: the sum of each
    // device pixel's share of black, in grid pixels.
    static double ink(const QImage& shown, double scale, const QRect& pixels) {
        return weight(shown, scale, pixels, 0x000000, seen::White) / (scale * scale);
    }

    // The centre of the ink in a rectangle of grid pixels, in grid pixels.
    static QPointF inkCentre(const QImage& shown, double scale, const QRect& pixels) {
        double x = 0, y = 0, total = 0;
        for (int dy = int(pixels.top() * scale); dy < int((pixels.bottom() + 1) * scale); ++dy)
            for (int dx = int(pixels.left() * scale); dx < int((pixels.right() + 1) * scale);
                 ++dx) {
                const double w = share(shown.pixel(dx, dy), 0x000000, seen::White);
                x += w * (dx + 0.5);
                y += w * (dy + 0.5);
                total += w;
            }
        return QPointF(x, y) / (total * scale);
    }

    QtLabelWriter letters;
    DrawingSurface surface;
    SurfaceView view;
    int label = 0;
};

TEST_F(SharpLabel, IsWrittenAtTheDisplaysResolutionWithTheSameInkInTheSamePlace) {
    struct Case {
        int zoom;
        double ratio;
    };
    const QRect letters(16, 32, 409, 97);
    const double gridInk = ink(surfaceImage(surface), 1, letters);
    ASSERT_GT(gridInk, 2000) << "the title has no letters to compare";
    for (const Case c : {Case{1, 2}, Case{2, 1}, Case{1, 1.5}, Case{2, 1.25}}) {
        view.setZoom(c.zoom);
        const double scale = c.zoom * c.ratio;
        const QImage shown = shownAt(view, c.ratio);
        // Sharp: the letters' edges fall inside grid pixels, which a magnified grid pixel never
        // does at a whole scale (a grid pixel is one colour).
        int splitPixels = 0;
        for (int y = letters.top(); y <= letters.bottom(); ++y)
            for (int x = letters.left(); x <= letters.right(); ++x) {
                const QPoint corner(int(std::ceil(x * scale)), int(std::ceil(y * scale)));
                const QPoint far(int(std::ceil((x + 1) * scale)) - 1,
                                 int(std::ceil((y + 1) * scale)) - 1);
                if (far.x() > corner.x() && shown.pixel(corner) != shown.pixel(far))
                    ++splitPixels;
            }
        EXPECT_GT(splitPixels, 500) << "zoom " << c.zoom << ", ratio " << c.ratio;
        // The same letters: as much ink, centred on the same place to within a grid pixel or so
        // (the letters' advances are rounded to other pixels at another size).
        EXPECT_NEAR(ink(shown, scale, letters) / gridInk, 1.0, 0.05)
            << "zoom " << c.zoom << ", ratio " << c.ratio;
        const QPointF offset =
            inkCentre(shown, scale, letters) - inkCentre(surfaceImage(surface), 1, letters);
        EXPECT_LE(std::hypot(offset.x(), offset.y()), 1.5)
            << "zoom " << c.zoom << ", ratio " << c.ratio << ": the letters are off by "
            << offset.x() << "," << offset.y() << " grid pixels";
    }
}

TEST_F(SharpLabel, WhatTheGamePaintsOverItShowsAsPainted) {
    // A red box over the middle of the letters, a navy line through them.
    surface.FilledBox(2200, 800, 3200, 1500, seen::Red);
    surface.DrawLine(200, 1700, 6400, 1750, seen::Navy);
    for (const double ratio : {2.0, 1.5}) {
        const QImage shown = shownAt(view, ratio);
        int checked = 0;
        for (int y = 32; y < 32 + 97; ++y)
            for (int x = 16; x < 16 + 409; ++x) {
                const Colour painted = surface.pixelAt(x, y);
                if (painted != seen::Red && painted != seen::Navy)
                    continue;
                // Every device pixel that lies wholly inside this grid pixel.
                for (int dy = int(std::ceil(y * ratio)); dy + 1 <= (y + 1) * ratio; ++dy)
                    for (int dx = int(std::ceil(x * ratio)); dx + 1 <= (x + 1) * ratio; ++dx) {
                        ASSERT_EQ(shown.pixel(dx, dy) & 0xFFFFFF, painted)
                            << "ratio " << ratio << ", grid pixel " << x << "," << y;
                        ++checked;
                    }
            }
        EXPECT_GT(checked, 2000) << "ratio " << ratio;
    }
}

TEST_F(SharpLabel, AtScaleOneTheScreenIsTheSurfacePixelForPixel) {
    const QImage shown = shownAt(view, 1);
    ASSERT_EQ(shown.size(), surfaceImage(surface).size());
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            ASSERT_EQ(shown.pixel(x, y), surfaceImage(surface).pixel(x, y))
                << "pixel " << x << "," << y;
}

// Where zoom and display together make a whole number of device pixels per game pixel, every
// game pixel is an exact block of its own colour: no mixing at all.
TEST(WholeScale, EveryGamePixelIsAnExactBlock) {
    struct Case {
        int zoom;
        double ratio;
    };
    const Case cases[] = {{1, 1}, {1, 2}, {1, 3}, {2, 1.5}, {2, 2}};
    for (const Case& c : cases) {
        Form1 window(7, Form1::Clock::Manual);
        window.show();
        window.setZoom(c.zoom);
        window.Command1_Click(); // START
        auto* view = window.findChild<SurfaceView*>();
        const QImage shown = shownAt(*view, c.ratio);
        const int block = int(std::lround(c.zoom * c.ratio));
        for (int y = 0; y < DrawingSurface::Height; ++y)
            for (int x = 0; x < DrawingSurface::Width; ++x)
                for (int dy = 0; dy < block; ++dy)
                    for (int dx = 0; dx < block; ++dx)
                        ASSERT_EQ(shown.pixel(x * block + dx, y * block + dy) & 0xFFFFFF,
                                  window.surface().pixelAt(x, y))
                            << "zoom " << c.zoom << ", ratio " << c.ratio << ": pixel " << x << ","
                            << y;
    }
}

} // namespace
} // namespace zepa
