// Tests of the round's logic: the state machine, the level table, the gauge, and flights on
// hand-made scenes.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/round.h"
#include "game/title_screen.h"
#include "tests/support/block_letters.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zepa {
namespace {

constexpr Colour Face = rgb(0xEF, 0xEF, 0xEF);
using State = GameStateValue;

// A round on its own surface, with the game's five labels in their places.
class RoundTest : public ::testing::Test {
protected:
    RoundTest() : surface(Face, letters), random(1), round(surface, random) {
        addGameLabels(surface, {rgb(0, 0, 0), rgb(0, 0, 0), {10}});
        surface.ClearSurface();
    }

    // A white field with nothing on it, the round flying from (x, y) at velocity v.
    void flyFrom(int x, int y, int velocity) {
        surface.FilledBox(200, 200, 6500, 3650, paletteColour(BrightWhite));
        round.GameState = State::Flying;
        round.JumperX = x;
        round.JumperY = y;
        round.VelocityY = velocity;
        round.JumperColor = Blue;
    }

    // The text of the result shown, as the player reads it; "" for none, and both if both show.
    std::string resultShown() const {
        std::string shown;
        for (const GameLabel result : {GameOverLabel, CongratulationsLabel})
            if (surface.isLabelVisible(result))
                shown += (shown.empty() ? "" : " + ") + surface.label(result).text;
        return shown;
    }

    BlockLetters letters;
    DrawingSurface surface;
    RandomSource random;
    Round round;
};

TEST_F(RoundTest, StateMachineTable) {
    enum Event { Click, Down, Up };
    struct Case {
        State from;
        Event event;
        State to;
    };
    const Case cases[] = {
        {State::Title, Click, State::Resting},      {State::Title, Down, State::Title},
        {State::Title, Up, State::Title},           {State::Resting, Click, State::Charging},
        {State::Resting, Down, State::Resting},     {State::Resting, Up, State::Resting},
        {State::Charging, Click, State::Charging},  {State::Charging, Down, State::Launching},
        {State::Charging, Up, State::Charging},     {State::Launching, Click, State::Launching},
        {State::Launching, Down, State::Launching}, {State::Launching, Up, State::Flying},
        {State::Flying, Click, State::Flying},      {State::Flying, Down, State::Flying},
        {State::Flying, Up, State::Flying},         {State::Finished, Click, State::Title},
        {State::Finished, Down, State::Finished},   {State::Finished, Up, State::Finished},
    };
    for (const Case& c : cases) {
        round.GameState = c.from;
        round.Power = 5;
        round.JumperX = 1000;
        round.JumperY = 1000;
        const int velocity = round.VelocityY = 40;
        switch (c.event) {
        case Click:
            round.click("NORMAL");
            break;
        case Down:
            round.mouseDown();
            break;
        case Up:
            round.mouseUp();
            break;
        }
        EXPECT_EQ(round.GameState, c.to) << int(c.from) << " event " << int(c.event);
        if (c.from != State::Charging || c.event != Down) {
            EXPECT_EQ(round.VelocityY, velocity) << "only a launch sets the velocity";
        }
    }
}

TEST_F(RoundTest, LevelTextIsMatchedExactly) {
    using namespace std::string_literals;
    const std::pair<std::string, int> cases[] = {
        {"EASY", 25},     {"DIFFICULT", 10},
        {"MANIA", 6},     {"NORMAL", 16},
        {"easy", 16},     {"", 16},
        {"EASY ", 16},    {" MANIA", 16},
        {"Mania", 16},    {std::string(1 << 20, 'E'), 16},
        {"ＥＡＳＹ", 16}, {"\u05E7\u05DC", 16},
        {"EASY\0"s, 16},  {"\n\t\r", 16},
    };
    for (const auto& [text, count] : cases)
        EXPECT_EQ(Round::platformCountFor(text), count) << text.substr(0, 20);
}

TEST_F(RoundTest, StartingARoundLaysTheCourseAndStandsTheJumperOnTheStartBlock) {
    round.click("MANIA");
    EXPECT_EQ(round.GameState, State::Resting);
    EXPECT_EQ(round.PlatformCount, 6);
    EXPECT_EQ(round.Timer2Interval, 150);
    EXPECT_FALSE(surface.isLabelVisible(LevelLabel));
    EXPECT_EQ(round.JumperX, 380);
    EXPECT_EQ(round.JumperY, 3060);
    EXPECT_EQ(surface.ReadPixel(400, 3080), paletteColour(Blue));
    EXPECT_EQ(surface.ReadPixel(300, 3400), paletteColour(Green));
    EXPECT_EQ(surface.ReadPixel(6200, 3400), paletteColour(LightMagenta));
    EXPECT_EQ(surface.ReadPixel(6300, 3400), paletteColour(BrightWhite)); // narrow goal for MANIA
    EXPECT_EQ(surface.ReadPixel(3000, 500), paletteColour(BrightWhite));  // the title is covered
}

TEST_F(RoundTest, ReturningToTheTitleRestoresTheTitleScreenAndANewRoundGetsANewCourse) {
    const DrawingSurface title = surface;
    round.click("NORMAL");
    const DrawingSurface firstCourse = surface;
    round.GameState = State::Finished;
    surface.showLabel(GameOverLabel);
    round.click("NORMAL");
    EXPECT_EQ(round.GameState, State::Title);
    EXPECT_FALSE(surface.isLabelVisible(GameOverLabel));
    EXPECT_TRUE(surface.isLabelVisible(LevelLabel));
    EXPECT_TRUE(surface.samePicture(title));

    round.click("NORMAL");
    EXPECT_FALSE(surface.samePicture(firstCourse));
}

TEST_F(RoundTest, LaunchStrengthComesFromTheLastSegmentPainted) {
    // Gauge ticks before the press, and the launch velocity. A press before the first tick has
    // no strength at all; the 19th tick wraps the gauge to its first segment again, where the
    // ticks charged and the segments shown part ways.
    const std::pair<int, int> cases[] = {
        {0, 0},     {1, -20},   {2, -40},   {3, -60},   {4, -80},   {5, -100},
        {6, -120},  {7, -140},  {8, -160},  {9, -180},  {10, -200}, {11, -220},
        {12, -240}, {13, -260}, {14, -280}, {15, -300}, {16, -320}, {17, -340},
        {18, -360}, {19, -20},  {20, -40},  {36, -360}, {37, -20},
    };
    for (const auto& [ticks, velocity] : cases) {
        round.GameState = State::Resting;
        round.click("");
        for (int t = 0; t < ticks; ++t)
            round.gaugeTick();
        round.mouseDown();
        EXPECT_EQ(round.GameState, State::Launching);
        EXPECT_EQ(round.Timer2Interval, 80);
        EXPECT_EQ(round.VelocityY, velocity) << ticks << " ticks";
    }
}

TEST_F(RoundTest, GaugeFillsWrapsAndFreezes) {
    const auto segmentColour = [&](int k) { return surface.ReadPixel(2875 + 200 * k, 4050); };
    round.GameState = State::Resting;
    round.click("");
    round.gaugeTick();
    EXPECT_EQ(round.Power, 0);
    EXPECT_EQ(segmentColour(0), paletteColour(Yellow));
    EXPECT_EQ(segmentColour(1), Face);
    EXPECT_EQ(surface.ReadPixel(2975, 4050), Face); // the gap between segments

    for (int t = 1; t <= 17; ++t)
        round.gaugeTick();
    EXPECT_EQ(round.Power, 17);
    EXPECT_EQ(surface.ReadPixel(6350, 4300), paletteColour(Yellow)); // the last segment's corner
    round.gaugeTick(); // clears and paints segment 0 in the same tick
    EXPECT_EQ(round.Power, 0);
    EXPECT_EQ(segmentColour(0), paletteColour(Yellow));
    for (int k = 1; k <= 17; ++k)
        EXPECT_EQ(segmentColour(k), Face) << k;

    round.gaugeTick();
    round.mouseDown(); // Launching freezes the gauge
    const DrawingSurface frozen = surface;
    for (const State state :
         {State::Title, State::Resting, State::Launching, State::Flying, State::Finished}) {
        round.GameState = state;
        round.gaugeTick();
        EXPECT_TRUE(surface.samePicture(frozen)) << int(state);
        EXPECT_EQ(round.Power, 1);
    }
}

// A timer runs only while it has something to change: the gauge timer while the gauge charges,
// the motion timer from the start of a round to its end. Intervals in ms, 0 for stopped.
TEST_F(RoundTest, TimersRunOnlyWhileSomethingMoves) {
    struct Step {
        const char* event;
        void (*act)(Round&);
        State state;
        int gauge, motion;
    };
    const Step steps[] = {
        {"START", [](Round& r) { r.click("NORMAL"); }, State::Resting, 0, 150},
        {"blink", [](Round& r) { r.motionTick(); }, State::Resting, 0, 150},
        {"JUMP", [](Round& r) { r.click("NORMAL"); }, State::Charging, 30, 150},
        {"blink while charging", [](Round& r) { r.motionTick(); }, State::Charging, 30, 150},
        {"a press before any tick", [](Round& r) { r.mouseDown(); }, State::Launching, 0, 80},
        {"its release", [](Round& r) { r.mouseUp(); }, State::Flying, 0, 80},
        // No strength: one step to the right and the jumper stands on the start block again.
        {"landing", [](Round& r) { r.motionTick(); }, State::Resting, 0, 150},
        {"JUMP again", [](Round& r) { r.click("NORMAL"); }, State::Charging, 30, 150},
        {"gauge tick", [](Round& r) { r.gaugeTick(); }, State::Charging, 30, 150},
        {"a press launches", [](Round& r) { r.mouseDown(); }, State::Launching, 0, 80},
        {"its release", [](Round& r) { r.mouseUp(); }, State::Flying, 0, 80},
        {"past the right edge",
         [](Round& r) {
             r.JumperX = 6440;
             r.motionTick();
         },
         State::Finished, 0, 0},
        {"RETURN", [](Round& r) { r.click("NORMAL"); }, State::Title, 0, 0},
    };
    EXPECT_EQ(round.Timer1Interval, 0);
    EXPECT_EQ(round.Timer2Interval, 0);
    for (const Step& step : steps) {
        step.act(round);
        EXPECT_EQ(round.GameState, step.state) << step.event;
        EXPECT_EQ(round.Timer1Interval, step.gauge) << step.event;
        EXPECT_EQ(round.Timer2Interval, step.motion) << step.event;
    }
}

TEST_F(RoundTest, JumperBlinksWhereItStands) {
    round.click("NORMAL");
    const DrawingSurface course = surface;
    for (const State state : {State::Resting, State::Charging}) {
        round.GameState = state;
        round.motionTick();
        EXPECT_EQ(round.JumperColor, LightRed);
        EXPECT_EQ(surface.ReadPixel(400, 3080), paletteColour(LightRed));
        round.motionTick();
        EXPECT_EQ(round.JumperColor, Blue);
        EXPECT_TRUE(surface.samePicture(course));
    }
    for (const State state : {State::Title, State::Launching, State::Finished}) {
        round.GameState = state;
        round.motionTick();
        EXPECT_TRUE(surface.samePicture(course)) << int(state);
        EXPECT_EQ(round.JumperX, 380);
    }
}

struct Painted {
    float x1, y1, x2, y2;
    int colour;
};

// A colour expected at a point once the flight has ended.
struct Seen {
    float x, y;
    Colour colour;
};

constexpr Colour White = paletteColour(BrightWhite);
constexpr Colour Jumper = paletteColour(Blue);

// A flight on a hand-made scene, ticked until it ends. Positions follow from the arc:
// after n ticks from (x0, y0) at velocity V the jumper stands at x0 + 60n, y0 + nV + 10n(n-1).
struct FlightCase {
    const char* name;
    std::vector<Painted> scene;
    int x, y, velocity;
    int ticks; // until the flight ended
    State end;
    int endX, endY;
    const char* result;     // the result shown, if any
    std::vector<Seen> seen; // what the flight left on the field
};

TEST_F(RoundTest, FlightsOnHandMadeScenes) {
    const Painted platform{900, 2000, 1400, 2400, LightGreen};
    const FlightCase cases[] = {
        {"level launch from a platform lands at once",
         {platform},
         1000,
         1960,
         0,
         1,
         State::Resting,
         1060,
         1960,
         {},
         {{1080, 1980, Jumper}}},
        {"one corner over a platform is enough",
         {{1090, 2000, 1400, 2400, LightGreen}},
         1000,
         1960,
         0,
         1,
         State::Resting,
         1060,
         1960,
         {},
         {{1080, 1980, Jumper}}},
        {"landing on the Green start block",
         {{270, 3100, 520, 3650, Green}},
         320,
         3040,
         0,
         2,
         State::Resting,
         440,
         3060,
         {},
         {{460, 3080, Jumper}}},
        // The landing's edge: a step of 20 up still lands, a step of 40 up does not.
        {"reaching the top of the arc over a platform lands",
         {platform},
         1000,
         2100,
         -20,
         1,
         State::Resting,
         1060,
         2080,
         {},
         {{1080, 2100, Jumper}}},
        {"a step of 40 up into a platform flies on, and the step of 20 up after it lands",
         {platform},
         1000,
         2160,
         -40,
         2,
         State::Resting,
         1120,
         2100,
         {},
         {{1080, 2140, Jumper}, {1140, 2120, Jumper}}},
        {"rising through a platform does not land",
         {platform},
         1000,
         2200,
         -100,
         19,
         State::Finished,
         2140,
         3720,
         "GAME OVER",
         {}},
        {"rising through a platform onto the goal reaches it",
         {{900, 2000, 1080, 2400, LightGreen}, {1090, 2000, 1300, 2400, LightMagenta}},
         1000,
         2200,
         -100,
         1,
         State::Finished,
         1060,
         2100,
         "CONGRATULATIONS!",
         {{1080, 2120, Jumper}}},
        {"coming down onto the goal",
         {{6120, 3100, 6370, 3650, LightMagenta}},
         6000,
         3000,
         0,
         3,
         State::Finished,
         6180,
         3060,
         "CONGRATULATIONS!",
         {{6200, 3080, Jumper}}},
        {"a step longer than a platform passes through it",
         {{700, 2000, 1400, 2400, LightGreen}},
         700,
         1520,
         420,
         5,
         State::Finished,
         1000,
         3820,
         "GAME OVER",
         {}},
        {"a trail square hides the platform under it",
         {platform, {900, 2000, 1400, 2100, Blue}},
         1000,
         1960,
         0,
         4,
         State::Resting,
         1240,
         2080,
         {},
         {{1260, 2100, Jumper}}},
        // The field's edges: the last place inside is drawn, the first outside ends the round.
        {"the last place inside the right edge is drawn",
         {},
         6380,
         2000,
         0,
         2,
         State::Finished,
         6500,
         2020,
         "GAME OVER",
         {{6460, 2020, Jumper}}},
        {"leaving at the right edge",
         {},
         6440,
         2000,
         0,
         1,
         State::Finished,
         6500,
         2000,
         "GAME OVER",
         {}},
        {"falling below the field",
         {},
         1000,
         3560,
         40,
         2,
         State::Finished,
         1120,
         3660,
         "GAME OVER",
         {{1080, 3620, Jumper}}},
        {"the first place below the field's bottom ends the round undrawn",
         {},
         1000,
         3600,
         20,
         1,
         State::Finished,
         1060,
         3620,
         "GAME OVER",
         {{1080, 3630, White}}},
        {"at the field's top edge the jumper is not drawn, one step below it is",
         {{900, 300, 1400, 700, LightGreen}},
         1000,
         260,
         -40,
         5,
         State::Resting,
         1300,
         260,
         {},
         {{1080, 240, Jumper}, {1140, 220, White}, {1200, 220, White}, {1260, 240, Jumper}}},
        {"a full-strength launch from the start block",
         {},
         380,
         3060,
         -360,
         39,
         State::Finished,
         2720,
         3840,
         "GAME OVER",
         {}},
    };
    for (const FlightCase& c : cases) {
        SCOPED_TRACE(c.name);
        surface.ClearSurface();
        surface.hideLabel(GameOverLabel);
        surface.hideLabel(CongratulationsLabel);
        flyFrom(c.x, c.y, c.velocity);
        for (const Painted& p : c.scene)
            surface.FilledBox(p.x1, p.y1, p.x2, p.y2, paletteColour(p.colour));
        round.Timer2Interval = 80;
        round.Power = 3;
        round.ClearGauge();
        surface.FilledBox(2800, 3800, 2950, 4300, paletteColour(Yellow)); // a gauge segment

        int ticks = 0;
        while (round.GameState == State::Flying && ticks < 200) {
            round.motionTick();
            ++ticks;
        }
        EXPECT_EQ(ticks, c.ticks);
        EXPECT_EQ(round.GameState, c.end);
        EXPECT_EQ(round.JumperX, c.endX);
        EXPECT_EQ(round.JumperY, c.endY);
        EXPECT_EQ(resultShown(), c.result != nullptr ? c.result : "");

        const bool landed = c.end == State::Resting;
        EXPECT_EQ(round.Timer2Interval, landed ? 150 : 0); // blinking again, or still
        // A landing clears the gauge; a finish leaves it as it was.
        EXPECT_EQ(surface.ReadPixel(2875, 4050), landed ? Face : paletteColour(Yellow));
        for (const Seen& seen : c.seen)
            EXPECT_EQ(surface.ReadPixel(seen.x, seen.y), seen.colour) << seen.x << "," << seen.y;
    }
}

TEST_F(RoundTest, AJumperAboveTheFieldIsNotDrawnAndLeavesATrailWhenItComesDown) {
    flyFrom(380, 3060, -360);
    int hiddenTicks = 0, highest = 3060;
    while (round.GameState == State::Flying) {
        const DrawingSurface before = surface;
        round.motionTick();
        highest = std::min(highest, round.JumperY);
        if (round.JumperY <= 200) {
            ++hiddenTicks;
            EXPECT_TRUE(surface.samePicture(before))
                << "drawn above the field at tick y=" << round.JumperY;
        } else if (round.GameState == State::Flying) {
            EXPECT_EQ(surface.ReadPixel(round.JumperX, round.JumperY), paletteColour(Blue));
        }
    }
    EXPECT_EQ(highest, -360); // 3420 units up, after 18 ticks
    EXPECT_GT(hiddenTicks, 0);
    // The trail: every square stays where it was drawn, 60 units apart.
    EXPECT_EQ(surface.ReadPixel(440 + 20, 3060 - 360 + 20), paletteColour(Blue));
    EXPECT_EQ(surface.ReadPixel(500 + 20, 3060 - 700 + 20 + 20), paletteColour(Blue));
}

} // namespace
} // namespace zepa
