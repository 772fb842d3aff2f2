// Tests that every shape a player sees covers the pixels worked out by hand for it: the jumper at
// rest and in flight, its trail, each gauge segment, the start and goal blocks and a platform of
// each width, each played through the round's own handlers.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "course/random_source.h"
#include "drawing/surface.h"
#include "game/round.h"
#include "tests/support/as_seen.h"
#include "tests/support/block_letters.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zepa {
namespace {

using seen::PixelBox;

// A background colour that no shape is painted in.
constexpr Colour Face = 0xEFEFEF;

// A round on its own surface, from a chosen seed.
struct Play {
    explicit Play(std::uint64_t seed = seen::PlatformSeed) : random(seed), round(surface, random) {
        // The round shows and hides its five labels by number; blank ones paint nothing, so they
        // leave every shape as it was drawn.
        for (int label = 0; label < 5; ++label)
            surface.addLabel({});
    }

    // The round started at the level, a jump charged over so many gauge ticks.
    void charge(const char* level, int ticks) {
        round.click(level);
        round.click("");
        for (int tick = 0; tick < ticks; ++tick)
            round.gaugeTick();
    }

    BlockLetters letters;
    DrawingSurface surface{Face, letters};
    RandomSource random;
    Round round;
};

// The wrong pixels found, told by their number and the first of them; "" when there are none.
class WrongPixels {
public:
    void check(bool wrong, int column, int row, Colour shown) {
        if (wrong && count_++ == 0)
            first_ << "column " << column << ", row " << row << " shows 0x" << std::hex
                   << std::setfill('0') << std::setw(6) << shown;
    }
    std::string told() const {
        return count_ == 0 ? "" : std::to_string(count_) + " wrong, the first at " + first_.str();
    }

private:
    int count_ = 0;
    std::ostringstream first_;
};

// What a box of the picture shows against a shape's record: every pixel of the box in the
// shape's colour, but those of `covered`, which a later shape lies over; none of the ring one
// pixel wide around it in that colour.
std::string shows(const DrawingSurface& surface, PixelBox box, Colour colour,
                  std::optional<PixelBox> covered = std::nullopt) {
    WrongPixels wrong;
    for (int row = box.top - 1; row <= box.bottom + 1; ++row)
        for (int column = box.left - 1; column <= box.right + 1; ++column) {
            const Colour shown = surface.pixelAt(column, row);
            const bool uncovered = !covered || !covered->contains(column, row);
            wrong.check(uncovered && (shown == colour) != box.contains(column, row), column, row,
                        shown);
        }
    return wrong.told();
}

// What a handler paints against a shape's record: the pixels it changes are exactly those of the
// box, each now in the shape's colour.
std::string paints(const DrawingSurface& surface, const std::function<void()>& handler,
                   PixelBox box, Colour colour) {
    std::vector<Colour> before;
    for (int row = 0; row < seen::Rows; ++row)
        for (int column = 0; column < seen::Columns; ++column)
            before.push_back(surface.pixelAt(column, row));
    handler();
    WrongPixels wrong;
    for (int row = 0; row < seen::Rows; ++row)
        for (int column = 0; column < seen::Columns; ++column) {
            const Colour shown = surface.pixelAt(column, row);
            const bool changed = shown != before[std::size_t(row * seen::Columns + column)];
            wrong.check(box.contains(column, row) ? !changed || shown != colour : changed, column,
                        row, shown);
        }
    return wrong.told();
}

TEST(Shapes, ARoundStartsWithTheJumperTheBlocksAndPlatformsOfTheLevelsWidth) {
    struct Level {
        const char* text;
        PixelBox goal, platform;
    };
    const Level levels[] = {
        {"NORMAL", seen::WideGoal, seen::WidePlatform},
        {"MANIA", seen::NarrowGoal, seen::NarrowPlatform},
    };
    for (const Level& level : levels) {
        SCOPED_TRACE(level.text);
        Play play;
        play.round.click(level.text);
        struct Shape {
            const char* name;
            PixelBox box;
            Colour colour;
            std::optional<PixelBox> covered;
        };
        const Shape shapes[] = {
            {"the jumper at rest", seen::JumperAtRest, seen::Navy, std::nullopt},
            {"the start block", seen::StartBlock, seen::DarkGreen, seen::JumperAtRest},
            {"the goal block", level.goal, seen::Magenta, std::nullopt},
            {"the first platform", level.platform, seen::Lime, std::nullopt},
        };
        for (const Shape& shape : shapes)
            EXPECT_EQ(shows(play.surface, shape.box, shape.colour, shape.covered), "")
                << shape.name;
    }
}

TEST(Shapes, TheJumperBlinksOverItsOwnSquare) {
    Play play;
    play.round.click("NORMAL");
    for (const Colour colour : {seen::Red, seen::Navy})
        EXPECT_EQ(paints(
                      play.surface, [&] { play.round.motionTick(); }, seen::JumperAtRest, colour),
                  "")
            << "blinking to 0x" << std::hex << colour;
}

TEST(Shapes, EachGaugeTickLightsTheNextSegment) {
    Play play;
    play.charge("NORMAL", 0);
    for (std::size_t k = 0; k < seen::GaugeSegment.size(); ++k)
        EXPECT_EQ(paints(
                      play.surface, [&] { play.round.gaugeTick(); }, seen::GaugeSegment[k],
                      seen::YellowSegment),
                  "")
            << "segment " << k;
}

TEST(Shapes, TheJumperFliesAsASquareAndLeavesItsTrailWhole) {
    Play play;
    play.charge("NORMAL", 5);
    play.round.mouseDown();
    play.round.mouseUp();
    for (std::size_t step = 0; step < seen::JumperInFlight.size(); ++step)
        EXPECT_EQ(paints(
                      play.surface, [&] { play.round.motionTick(); }, seen::JumperInFlight[step],
                      seen::Navy),
                  "")
            << "step " << step + 1;
    // Nothing erases a square: the first one still shows once the flight has ended.
    for (int tick = 0; tick < 200 && play.round.GameState == GameStateValue::Flying; ++tick)
        play.round.motionTick();
    ASSERT_NE(play.round.GameState, GameStateValue::Flying);
    EXPECT_EQ(shows(play.surface, seen::JumperInFlight[0], seen::Navy), "");
}

} // namespace
} // namespace zepa
