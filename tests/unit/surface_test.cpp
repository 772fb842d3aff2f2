// Tests of the drawing surface: the pixel mapping, exact painting and read-back, and label
// layering.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/surface.h"
#include "tests/support/block_letters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace zepa {
namespace {

// The tests hand this to the surface as its background and paint in other colours, so a pixel that
// still reads Face counts as unpainted.
constexpr Colour Face = rgb(0xEF, 0xEF, 0xEF);

// One coordinate in drawing units and the column or row it must map to; both axes share the type.
struct MappingCase {
    double units;
    int pixel;
};

TEST(PixelMapping, ColumnsRoundToNearest) {
    // A column is about 14.83 units wide, so -7 gives -0.47 and rounds to 0, while -8 gives -0.54
    // and rounds to -1. 6610 gives 446, one past the last column, as the mapping itself does not
    // clip.
    const MappingCase cases[] = {{0, 0},      {200, 13},   {270, 18},   {520, 35},
                                 {6370, 430}, {6380, 430}, {6500, 438}, {6540, 441},
                                 {6610, 446}, {-7, 0},     {-8, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(DrawingSurface::column(c.units), c.pixel) << "x = " << c.units;
}

TEST(PixelMapping, RowsRoundToNearest) {
    // A row is about 16.43 units high: 190 (11.6) and 200 (12.2) share row 12, and 4549 gives 277,
    // the first row below the grid.
    const MappingCase cases[] = {{190, 12},   {200, 12}, {3650, 222}, {3800, 231},
                                 {4300, 262}, {-5, 0},   {-20, -1},   {4549, 277}};
    for (const auto& c : cases)
        EXPECT_EQ(DrawingSurface::row(c.units), c.pixel) << "y = " << c.units;
}

// Which pixels a box or a straight line paints: every pixel of its extent, both edges included,
// and none around it, worked out by hand from the pixel mapping.
struct PaintCase {
    const char* name;
    bool line; // DrawLine rather than FilledBox
    float x1, y1, x2, y2;
    std::optional<PixelRect> painted; // none: nothing
};

TEST(Surface, BoxesAndLinesPaintTheirWholeExtentAndNothingElse) {
    const auto pixels = [](int left, int top, int right, int bottom) {
        return std::optional(PixelRect::spanning(left, top, right, bottom));
    };
    const PaintCase cases[] = {
        {"the start block, corners given the other way round", false, 520, 3650, 270, 3100,
         pixels(18, 189, 35, 222)},
        {"a flat box: one pixel row", false, 270, 190, 520, 190, pixels(18, 12, 35, 12)},
        {"the playing field", false, 200, 200, 6500, 3650, pixels(13, 12, 438, 222)},
        {"the jumper on the start block", false, 380, 3060, 420, 3100, pixels(26, 186, 28, 189)},
        {"the gauge's last segment", false, 6200, 3800, 6350, 4300, pixels(418, 231, 428, 262)},
        {"a box reaching past the grid on every side", false, -1.0e9F, -1.0e9F, 1.0e9F, 1.0e9F,
         pixels(0, 0, 445, 276)},
        {"a box wholly below and right of the grid", false, 7000, 5000, 8000, 6000, std::nullopt},
        // The wipe of the mark row reaches column 430, the column of a mark ending at 6370.
        {"the mark row's wipe", true, 270, 190, 6380, 190, pixels(18, 12, 430, 12)},
    };
    const Colour red = paletteColour(LightRed);
    for (const PaintCase& c : cases) {
        SCOPED_TRACE(c.name);
        BlockLetters letters;
        DrawingSurface surface(Face, letters);
        if (c.line)
            surface.DrawLine(c.x1, c.y1, c.x2, c.y2, red);
        else
            surface.FilledBox(c.x1, c.y1, c.x2, c.y2, red);
        int wrong = 0;
        int firstColumn = -1, firstRow = -1;
        for (int r = 0; r < DrawingSurface::Height; ++r)
            for (int col = 0; col < DrawingSurface::Width; ++col) {
                const bool inside = c.painted && c.painted->intersects({col, r, 1, 1});
                if (surface.pixelAt(col, r) != (inside ? red : Face) && wrong++ == 0) {
                    firstColumn = col;
                    firstRow = r;
                }
            }
        EXPECT_EQ(wrong, 0) << "first wrong pixel at " << firstColumn << "," << firstRow;
    }
}

TEST(Surface, ASlantedLinePaintsOnePixelPerColumnFromEndToEnd) {
    BlockLetters letters;
    DrawingSurface surface(Face, letters);
    surface.DrawLine(0, 0, 1483, 164, paletteColour(Blue)); // pixel (0,0) to (100,10)
    int painted = 0;
    for (int c = 0; c <= 100; ++c)
        for (int r = 0; r <= 10; ++r)
            painted += surface.pixelAt(c, r) == paletteColour(Blue);
    EXPECT_EQ(painted, 101);
    EXPECT_EQ(surface.pixelAt(0, 0), paletteColour(Blue));
    EXPECT_EQ(surface.pixelAt(100, 10), paletteColour(Blue));
}

TEST(Surface, ReadPixelGivesBackExactlyWhatWasPainted) {
    BlockLetters letters;
    DrawingSurface surface(Face, letters);
    surface.FilledBox(200, 200, 6500, 3650, paletteColour(BrightWhite));
    for (int x = 200; x <= 6500; x += 10)
        ASSERT_EQ(surface.ReadPixel(x, 190), paletteColour(BrightWhite)) << "x = " << x;

    for (const Colour colour : {rgb(0, 0, 0), rgb(1, 2, 3), rgb(255, 254, 253), rgb(0, 0, 128),
                                rgb(255, 255, 255), rgb(17, 200, 99)}) {
        surface.FilledBox(1000, 1000, 1000, 1000, colour);
        EXPECT_EQ(surface.ReadPixel(1000, 1000), colour);
    }
}

TEST(Surface, ReadPixelOffTheGridIsNoColour) {
    BlockLetters letters;
    DrawingSurface surface(Face, letters);
    EXPECT_EQ(surface.ReadPixel(1000, -20), NoColour);  // row -1
    EXPECT_EQ(surface.ReadPixel(6610, 1000), NoColour); // column 446
    EXPECT_EQ(surface.ReadPixel(1000, 4560), NoColour); // row 277
    EXPECT_EQ(surface.ReadPixel(1000, -5), Face);       // still row 0
    EXPECT_EQ(surface.ReadPixel(6540, 1000), Face);     // right of the field, inside the window

    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    for (const float far : {inf, -inf, nan, 3.0e38F, -3.0e38F}) {
        EXPECT_EQ(surface.ReadPixel(far, 100), NoColour);
        EXPECT_EQ(surface.ReadPixel(100, far), NoColour);
        surface.FilledBox(far, far, far, far, paletteColour(Blue)); // paints nothing, safely
        surface.DrawLine(far, 190, -far, 190, paletteColour(Blue));
    }
}

TEST(Surface, DirtyRegionIsExactlyWhatWasPainted) {
    BlockLetters letters;
    DrawingSurface surface(Face, letters);
    surface.takeDirty();
    surface.FilledBox(380, 3060, 420, 3100, paletteColour(Blue));
    // The jumper's square on the start block: columns 26 to 28, rows 186 to 189.
    EXPECT_EQ(surface.takeDirty(), PixelRects{PixelRect::spanning(26, 186, 28, 189)});
    EXPECT_TRUE(surface.takeDirty().empty());
}

class SurfaceLabels : public ::testing::Test {
protected:
    SurfaceLabels() : surface(Face, letters) {
        const LabelFont font{LabelFace::Text, {0, 12}};
        first = surface.addLabel(
            {{10, 10, 100, 20}, "FIRST", font, LabelAlignment::Left, NoColour, 0, true});
        second = surface.addLabel({{50, 15, 100, 20},
                                   "SECOND",
                                   font,
                                   LabelAlignment::Left,
                                   rgb(255, 255, 255),
                                   0,
                                   false});
    }
    bool hasText(PixelRect rect, Colour background) const {
        for (int r = rect.top; r <= rect.bottom(); ++r)
            for (int c = rect.left; c <= rect.right(); ++c)
                if (surface.pixelAt(c, r) != background)
                    return true;
        return false;
    }
    BlockLetters letters;
    DrawingSurface surface;
    int first = 0, second = 0;
};

TEST_F(SurfaceLabels, ClearSurfacePaintsVisibleLabelsAndBoxesCoverThem) {
    surface.ClearSurface();
    EXPECT_TRUE(hasText({10, 10, 100, 20}, Face));
    EXPECT_EQ(surface.pixelAt(120, 25), Face); // the hidden label is not painted

    surface.FilledBox(0, 0, 2000, 1000, paletteColour(BrightWhite));
    EXPECT_FALSE(hasText({10, 10, 100, 20}, paletteColour(BrightWhite)));

    // Showing a label that is already shown changes nothing.
    surface.showLabel(first);
    EXPECT_FALSE(hasText({10, 10, 100, 20}, paletteColour(BrightWhite)));
}

TEST_F(SurfaceLabels, LaterLabelsLieOverEarlierOnesAndHiddenOnesGoWithTheNextClear) {
    surface.showLabel(second);
    surface.ClearSurface();
    // Where the two overlap, the second label's white background lies on top.
    EXPECT_EQ(surface.pixelAt(100, 28), paletteColour(BrightWhite));
    EXPECT_EQ(surface.pixelAt(149, 34), paletteColour(BrightWhite));

    surface.hideLabel(second);
    EXPECT_EQ(surface.pixelAt(149, 34), paletteColour(BrightWhite)); // hiding alone paints nothing
    surface.ClearSurface();
    EXPECT_EQ(surface.pixelAt(149, 34), Face);
    EXPECT_FALSE(surface.isLabelVisible(second));
}

TEST_F(SurfaceLabels, WhereALabelShowsIsItsBoxLessWhatWasPaintedOverIt) {
    surface.ClearSurface();
    EXPECT_EQ(surface.labelShows(first), (PixelRects{{10, 10, 100, 20}}));
    // A box over the label's middle columns 40 to 49, rows 5 to 14: what shows is the columns
    // either side, and the columns below it.
    surface.FilledBox(600, 90, 730, 235, paletteColour(Blue));
    int shows = 0;
    for (int r = 0; r < DrawingSurface::Height; ++r)
        for (int c = 0; c < DrawingSurface::Width; ++c) {
            const bool inLabel = c >= 10 && c <= 109 && r >= 10 && r <= 29;
            const bool covered = c >= 40 && c <= 49 && r >= 5 && r <= 14;
            const bool listed = std::ranges::any_of(surface.labelShows(first), [&](PixelRect p) {
                return p.intersects({c, r, 1, 1});
            });
            EXPECT_EQ(listed, inLabel && !covered) << c << "," << r;
            shows += listed;
        }
    EXPECT_EQ(shows, 100 * 20 - 10 * 5);
    // The second label, shown, lies over the first where they overlap.
    surface.showLabel(second);
    for (const PixelRect& p : surface.labelShows(first))
        EXPECT_FALSE(p.intersects({50, 15, 100, 20}));
}

TEST(SurfaceLabel, ACaptionTooLargeForItsBoxIsSetSmallerByHalfPointsUntilItFits) {
    BlockLetters letters;
    DrawingSurface surface(Face, letters);
    // Ten letters in a box 60 pixels wide. At 12 pt a letter is 16 / 2 = 8 pixels wide, 80 in
    // all; 11.5 to 10.5 pt round to 15 or 14 pixels, 7 wide, 70 in all; 10 pt is 13 pixels, 6
    // wide: 60, which fits.
    const int shrunk = surface.addLabel({{0, 0, 60, 20}, "ABCDEFGHIJ", {LabelFace::Text, {12}}});
    EXPECT_EQ(surface.labelFont(shrunk).size, FontSize{10});
    // One that fits keeps its size, and one in pixels steps by a pixel.
    const int kept = surface.addLabel({{0, 0, 100, 20}, "ABCDEFGHIJ", {LabelFace::Text, {12}}});
    EXPECT_EQ(surface.labelFont(kept).size, FontSize{12});
    const int pixels = surface.addLabel({{0, 0, 60, 20}, "ABCDEFGHIJ", {LabelFace::Text, {0, 14}}});
    EXPECT_EQ(surface.labelFont(pixels).size, (FontSize{0, 13}));
}

} // namespace
} // namespace zepa
