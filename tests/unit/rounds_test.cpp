// Whole rounds played from a fixed seed through the window's real handlers, to the goal and to a
// fall.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/game_window.h"
#include "tests/support/round_player.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <set>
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

class RoundsTest : public ::testing::Test {
protected:
    void startGame(std::uint64_t seed, const QString& level) {
        window.emplace(seed, Form1::Clock::Manual);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&*window));
        player.emplace(*window);
        player->byMouse = true;
        window->levelList()->setEditText(level);
        ASSERT_TRUE(player->start());
    }

    // One jump as a player makes it: a click starts the gauge, the gauge ticks, the next
    // press launches, its release starts the flight, and the motion timer flies it.
    void jump(int strength) {
        player->motionTick(); // a blink while standing
        ASSERT_TRUE(player->charge(strength));
        player->press();
        ASSERT_EQ(window->round().VelocityY, -20 * strength);
        player->release();
        ASSERT_EQ(window->round().GameState, State::Flying);
        // The gauge timer runs on through the flight and changes nothing.
        ASSERT_TRUE(player->fly([&] { return player->gaugeTick(); }));
    }

    std::optional<Form1> window;
    std::optional<RoundPlayer> player;
};

TEST_F(RoundsTest, ASearchedRouteReachesTheGoal) {
    std::optional<std::vector<int>> route;
    std::uint64_t seed = 0;
    while (!route && seed < 30) {
        startGame(++seed, "EASY");
        GoalSearch search;
        route = search.find(window->surface(), window->round().JumperX, window->round().JumperY);
    }
    ASSERT_TRUE(route) << "no seed up to " << seed << " gave a course with a route to the goal";

    startGame(seed, "EASY");
    for (std::size_t i = 0; i < route->size(); ++i) {
        jump((*route)[i]);
        const bool last = i + 1 == route->size();
        ASSERT_EQ(window->round().GameState, last ? State::Finished : State::Resting)
            << "jump " << i << " of seed " << seed;
        if (!last) { // a landing clears the gauge
            EXPECT_EQ(window->surface().ReadPixel(2875, 4050), window->surface().buttonFace());
        }
    }
    EXPECT_TRUE(window->surface().isLabelVisible(Label3));
    EXPECT_FALSE(window->surface().isLabelVisible(Label2));
    EXPECT_EQ(window->mainButton()->text(), "RETURN");
    // The jumper is drawn where it reached the goal.
    EXPECT_EQ(
        window->surface().ReadPixel(window->round().JumperX + 20, window->round().JumperY + 20),
        paletteColour(Blue));

    // After the end the timers tick on and change nothing.
    const QImage end = window->surface().image().copy();
    for (int tick = 0; tick < 20; ++tick) {
        window->Timer1_Timer();
        window->Timer2_Timer();
    }
    EXPECT_EQ(window->surface().image(), end);
}

TEST_F(RoundsTest, FullStrengthJumpsEndInGameOverAndReturnLeadsToANewCourse) {
    startGame(3, "MANIA");
    const QImage firstCourse = window->surface().image().copy();
    int jumps = 0;
    while (window->round().GameState != State::Finished && jumps < 100) {
        jump(18);
        ++jumps;
    }
    ASSERT_EQ(window->round().GameState, State::Finished);
    EXPECT_TRUE(window->surface().isLabelVisible(Label2));
    EXPECT_FALSE(window->surface().isLabelVisible(Label3));
    EXPECT_EQ(window->mainButton()->text(), "RETURN");

    player->click();
    EXPECT_EQ(window->round().GameState, State::Title);
    EXPECT_EQ(window->levelList()->currentText(), "MANIA");
    player->click();
    EXPECT_EQ(window->round().GameState, State::Resting);
    EXPECT_EQ(window->round().PlatformCount, 6);
    EXPECT_NE(window->surface().image(), firstCourse);
}

} // namespace
} // namespace zepa
