// Whole rounds played from a fixed seed through the round's handlers as a front end calls them,
// to the goal and to a fall.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/controls.h"
#include "game/round.h"
#include "game/title_screen.h"
#include "tests/support/block_letters.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zepa {
namespace {

using State = GameStateValue;

enum class Outcome { Landed, Goal, Out };

// A trial jump on a copy of the surface: the round's rules run without touching the game.
struct Trial {
    Outcome outcome;
    DrawingSurface surface;
    int x, y;
};

constexpr Colour Face = rgb(0xEF, 0xEF, 0xEF);

Trial tryJump(const DrawingSurface& from, int x, int y, int strength) {
    Trial trial{Outcome::Out, from, x, y};
    RandomSource unused(0);
    Round round(trial.surface, unused);
    round.GameState = State::Flying;
    round.JumperX = x;
    round.JumperY = y;
    round.JumperColor = Blue;
    round.VelocityY = -20 * strength;
    while (round.GameState == State::Flying)
        round.motionTick();
    trial.x = round.JumperX;
    trial.y = round.JumperY;
    if (round.GameState == State::Resting)
        trial.outcome = Outcome::Landed;
    else if (trial.surface.isLabelVisible(Label3))
        trial.outcome = Outcome::Goal;
    return trial;
}

// A depth-first search for jump strengths (0 to 18) that carry the jumper to the goal.
class GoalSearch {
public:
    std::optional<std::vector<int>> find(const DrawingSurface& surface, int x, int y) {
        if (++visits_ > 4000 || !seen_.insert({x, y}).second)
            return std::nullopt;
        for (int strength = 18; strength >= 0; --strength) {
            Trial trial = tryJump(surface, x, y, strength);
            if (trial.outcome == Outcome::Goal)
                return std::vector<int>{strength};
            if (trial.outcome == Outcome::Landed && trial.x > x) {
                if (auto rest = find(trial.surface, trial.x, trial.y)) {
                    rest->insert(rest->begin(), strength);
                    return rest;
                }
            }
        }
        return std::nullopt;
    }

private:
    int visits_ = 0;
    std::set<std::pair<int, int>> seen_;
};

// The game as a front end runs it: a surface with the game's labels, a seeded round, and the
// level text that the list shows.
struct Game {
    Game(std::uint64_t seed, std::string level)
        : surface(Face, letters), random(seed), round(surface, random), level(std::move(level)) {
        addGameLabels(surface, {rgb(0, 0, 0), rgb(0, 0, 0), {10}});
        surface.ClearSurface();
    }
    BlockLetters letters;
    DrawingSurface surface;
    RandomSource random;
    Round round;
    std::string level;
};

class RoundsTest : public ::testing::Test {
protected:
    void startGame(std::uint64_t seed, const std::string& level) {
        game.emplace(seed, level);
        round().click(game->level);
        ASSERT_EQ(round().GameState, State::Resting);
    }

    Round& round() { return game->round; }
    const DrawingSurface& surface() const { return game->surface; }
    std::string_view caption() { return Command1Caption(round().GameState); }

    // One jump as a player makes it: a click starts the gauge, the gauge ticks, the next
    // press launches, its release starts the flight, and the motion timer flies it.
    void jump(int strength) {
        round().motionTick(); // a blink while standing
        round().click(game->level);
        ASSERT_EQ(round().GameState, State::Charging);
        for (int tick = 0; tick < strength; ++tick)
            round().gaugeTick();
        round().mouseDown();
        ASSERT_EQ(round().VelocityY, -20 * strength);
        round().click(game->level); // the click of the same left press changes nothing
        round().mouseUp();
        ASSERT_EQ(round().GameState, State::Flying);
        // The gauge timer runs on through the flight and changes nothing.
        for (int tick = 0; round().GameState == State::Flying; ++tick) {
            ASSERT_LT(tick, 1000) << "a flight that never ends";
            round().gaugeTick();
            round().motionTick();
        }
    }

    std::optional<Game> game;
};

TEST_F(RoundsTest, ASearchedRouteReachesTheGoal) {
    std::optional<std::vector<int>> route;
    std::uint64_t seed = 0;
    while (!route && seed < 30) {
        startGame(++seed, "EASY");
        GoalSearch search;
        route = search.find(surface(), round().JumperX, round().JumperY);
    }
    ASSERT_TRUE(route) << "no seed up to " << seed << " gave a course with a route to the goal";

    startGame(seed, "EASY");
    for (std::size_t i = 0; i < route->size(); ++i) {
        jump((*route)[i]);
        const bool last = i + 1 == route->size();
        ASSERT_EQ(round().GameState, last ? State::Finished : State::Resting)
            << "jump " << i << " of seed " << seed;
        if (!last) { // a landing clears the gauge
            EXPECT_EQ(surface().ReadPixel(2875, 4050), surface().buttonFace());
        }
    }
    EXPECT_TRUE(surface().isLabelVisible(Label3));
    EXPECT_FALSE(surface().isLabelVisible(Label2));
    EXPECT_EQ(caption(), "RETURN");
    // The jumper is drawn where it reached the goal.
    EXPECT_EQ(surface().ReadPixel(round().JumperX + 20, round().JumperY + 20), paletteColour(Blue));

    // After the end the timers tick on and change nothing.
    const DrawingSurface end = surface();
    for (int tick = 0; tick < 20; ++tick) {
        round().gaugeTick();
        round().motionTick();
    }
    EXPECT_TRUE(surface().samePicture(end));
}

TEST_F(RoundsTest, FullStrengthJumpsEndInGameOverAndReturnLeadsToANewCourse) {
    startGame(3, "MANIA");
    const DrawingSurface firstCourse = surface();
    int jumps = 0;
    while (round().GameState != State::Finished && jumps < 100) {
        jump(18);
        ++jumps;
    }
    ASSERT_EQ(round().GameState, State::Finished);
    EXPECT_TRUE(surface().isLabelVisible(Label2));
    EXPECT_FALSE(surface().isLabelVisible(Label3));
    EXPECT_EQ(caption(), "RETURN");

    round().click(game->level);
    EXPECT_EQ(round().GameState, State::Title);
    EXPECT_EQ(caption(), "START");
    round().click(game->level);
    EXPECT_EQ(round().GameState, State::Resting);
    EXPECT_EQ(round().PlatformCount, 6);
    EXPECT_FALSE(surface().samePicture(firstCourse));
}

} // namespace
} // namespace zepa
