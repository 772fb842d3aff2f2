// Tests of the course builder against an independent model of its rules, over many seeds and every
// level.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "course/course_builder.h"
#include "tests/support/block_letters.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace zepa {
namespace {

constexpr Colour Face = rgb(0xEF, 0xEF, 0xEF);

struct Level {
    const char* name;
    std::int16_t platformCount;
    float width;
    double topSpread;
    double topOffset;
};

const Level Levels[] = {
    {"EASY", 25, 250, 1000, 2250},
    {"NORMAL", 16, 250, 2000, 1250},
    {"DIFFICULT", 10, 250, 2000, 1250},
    {"MANIA", 6, 150, 2000, 1250},
};

struct Box {
    float x1, y1, x2, y2;
};

// What a course should hold, worked out from the rules alone: the random platforms in
// draw order, the pixel columns their marks cover, and the extras those marks leave room for.
struct CourseModel {
    std::vector<Box> platforms;
    std::vector<Box> extras;
    std::vector<bool> marked = std::vector<bool>(DrawingSurface::Width, false);

    CourseModel(const Level& level, RandomSource& replay) {
        const auto top = [&] {
            return static_cast<float>(replay.next() * level.topSpread + level.topOffset);
        };
        for (int i = 0; i < level.platformCount; ++i) {
            const auto x = static_cast<float>(replay.next() * 4600 + 800);
            const float y = top();
            platforms.push_back({x, y, x + level.width, y + 400});
            mark(x, x + level.width);
        }
        mark(270, 520);
        mark(6120, 6120 + level.width);
        int whiteSamples = 0;
        for (int s = 270; s <= 6370; s += 10) {
            if (marked[static_cast<std::size_t>(DrawingSurface::column(s))]) {
                whiteSamples = 0;
            } else if (++whiteSamples == 171) {
                const auto x = static_cast<float>(s - 855);
                const float y = top();
                extras.push_back({x, y, x + level.width, y + 400});
                whiteSamples = 0;
            }
        }
    }

    void mark(float x1, float x2) {
        for (int c = DrawingSurface::column(x1); c <= DrawingSurface::column(x2); ++c)
            marked[static_cast<std::size_t>(c)] = true;
    }
};

// A course has no labels, so they are never written.
DrawingSurface freshField(LabelWriter& letters) {
    DrawingSurface surface(Face, letters);
    surface.FilledBox(200, 200, 6500, 3650, paletteColour(BrightWhite));
    return surface;
}

void expectSameImage(const DrawingSurface& actual, const DrawingSurface& expected) {
    for (int r = 0; r < DrawingSurface::Height; ++r)
        for (int c = 0; c < DrawingSurface::Width; ++c)
            ASSERT_EQ(actual.pixelAt(c, r), expected.pixelAt(c, r)) << "pixel " << c << "," << r;
}

TEST(CourseBuilder, EveryLevelMatchesTheModelOverManySeeds) {
    BlockLetters letters;
    for (const Level& level : Levels) {
        int coursesWithExtras = 0, coursesWithout = 0;
        for (std::uint64_t seed = 1; seed <= 150; ++seed) {
            SCOPED_TRACE(testing::Message() << level.name << " seed " << seed);
            DrawingSurface built = freshField(letters);
            RandomSource random(seed);
            BuildCourse(built, level.platformCount, random);

            RandomSource replay(seed);
            const CourseModel model(level, replay);
            (model.extras.empty() ? coursesWithout : coursesWithExtras)++;
            // The builder drew exactly two numbers per platform and one per extra.
            ASSERT_EQ(random.next(), replay.next());

            DrawingSurface expected = freshField(letters);
            for (const Box& b : model.platforms)
                expected.FilledBox(b.x1, b.y1, b.x2, b.y2, paletteColour(LightGreen));
            expected.FilledBox(270, 3100, 520, 3650, paletteColour(Green));
            expected.FilledBox(6120, 3100, 6120 + level.width, 3650, paletteColour(LightMagenta));
            for (const Box& b : model.extras) {
                // Extras lie in the middle of an unmarked run, clear of every marked column.
                for (int c = DrawingSurface::column(b.x1); c <= DrawingSurface::column(b.x2); ++c)
                    ASSERT_FALSE(model.marked[static_cast<std::size_t>(c)]);
                expected.FilledBox(b.x1, b.y1, b.x2, b.y2, paletteColour(LightGreen));
            }
            // Same pixels everywhere, the mark row wiped back to the field's white.
            expectSameImage(built, expected);
            for (int x = 200; x <= 6500; x += 10)
                ASSERT_EQ(built.ReadPixel(x, MarkRowY), paletteColour(BrightWhite));
        }
        // The seeds cover both courses that need extra platforms and courses that do not.
        if (level.platformCount != 25) {
            EXPECT_GT(coursesWithExtras, 0) << level.name;
        }
        EXPECT_GT(coursesWithout, 0) << level.name;
    }
}

TEST(CourseBuilder, BlocksStayWholeAndNothingLandsBesideThem) {
    BlockLetters letters;
    for (const Level& level : Levels) {
        for (std::uint64_t seed = 1; seed <= 50; ++seed) {
            DrawingSurface surface = freshField(letters);
            RandomSource random(seed);
            BuildCourse(surface, level.platformCount, random);
            using S = DrawingSurface;
            const int goalRight = S::column(6120 + level.width);
            for (int r = S::row(3100); r <= S::row(3650); ++r) {
                for (int c = S::column(200); c <= S::column(785); ++c)
                    ASSERT_EQ(surface.pixelAt(c, r),
                              paletteColour(
                                  c >= S::column(270) && c <= S::column(520) ? Green : BrightWhite))
                        << level.name << " seed " << seed << " at " << c << "," << r;
                for (int c = S::column(5700); c <= S::column(6500); ++c)
                    ASSERT_EQ(surface.pixelAt(c, r),
                              paletteColour(c >= S::column(6120) && c <= goalRight ? LightMagenta
                                                                                   : BrightWhite))
                        << level.name << " seed " << seed << " at " << c << "," << r;
            }
        }
    }
}

// Runs of unmarked samples on the mark row, made by hand on a course with no random platforms:
// the row is marked from end to end and then opened again over the run. Samples lie every 10
// units from x = 270 and a pixel column holds one or two of them; an extra platform comes on the
// 171st white sample in a row, 855 units left of it, and the count starts again after it.
struct GapCase {
    const char* name;
    std::optional<std::pair<float, float>> run; // where the row is opened; none: left as built
    std::vector<float> extras;                  // left edges of the extra platforms, in order
};

TEST(CourseBuilder, AnExtraPlatformComesOnThe171stWhiteSampleInARow) {
    BlockLetters letters;
    const GapCase cases[] = {
        // Columns 37 to 151 hold the samples 550 to 2240.
        {"170 white samples get none", std::pair(550.0F, 2240.0F), {}},
        // Columns 36 to 150 hold the samples 530 to 2230.
        {"171 white samples get one", std::pair(530.0F, 2230.0F), {1375}},
        {"341 white samples get one", std::pair(530.0F, 3930.0F), {1375}},
        // From 550 the 171st sample is 2250 and the 342nd is 3960.
        {"342 white samples get two", std::pair(550.0F, 3960.0F), {1395, 3105}},
        // Unmarked, the white run from x = 530 to 6110 is 559 samples long: extras at the 171st,
        // 342nd and 513th sample. The nine white samples right of a narrow goal (6290 to 6370)
        // reach no threshold.
        {"an empty course gets three", std::nullopt, {1375, 3085, 4795}},
    };
    for (const GapCase& c : cases) {
        SCOPED_TRACE(c.name);
        DrawingSurface surface = freshField(letters);
        if (c.run) {
            surface.FilledBox(270, MarkRowY, 6380, MarkRowY, paletteColour(LightGreen));
            surface.FilledBox(c.run->first, MarkRowY, c.run->second, MarkRowY,
                              paletteColour(BrightWhite));
        }
        RandomSource random(7);
        BuildCourse(surface, 0, random);

        RandomSource replay(7);
        for (const float x : c.extras) {
            const auto top = static_cast<float>(replay.next() * 2000 + 1250);
            EXPECT_EQ(surface.ReadPixel(x, top), paletteColour(LightGreen)) << x;
            EXPECT_EQ(surface.ReadPixel(x + 150, top + 400), paletteColour(LightGreen)) << x;
            EXPECT_EQ(surface.ReadPixel(x - 20, top + 200), paletteColour(BrightWhite)) << x;
            EXPECT_EQ(surface.ReadPixel(x + 170, top + 200), paletteColour(BrightWhite)) << x;
        }
        EXPECT_EQ(random.next(), replay.next()); // one number for each extra, no more
    }
}

} // namespace
} // namespace zepa
