// What a player does and sees the same on every desktop, written once and played on each.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/desktops.h"
#include "tests/e2e/seen.h"
#include "tests/support/weight.h"

#include <QGuiApplication>
#include <QPalette>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace zepa::e2e {
namespace {

using namespace seen;
using Kind = Desktop::Kind;

class OnEveryDesktop : public ::testing::TestWithParam<Kind> {
protected:
    // Brings up a desktop of the test's own and the game on it.
    void bringUp(const Desktop::Options& options = {}) {
        desktop = Desktop::start(GetParam(), options);
        ASSERT_EQ(desktop->problem().toStdString(), "");
        game.emplace(*desktop);
        ASSERT_TRUE(isUp(*game));
    }

    // Waits for the title with the pointer off the window: every surface pixel not under a
    // control as the game paints it.
    Shot waitForTitle() {
        EXPECT_TRUE(game->park()) << "no corner of the screen lies clear of the window";
        return game->waitFor([](const Shot& s) { return titleMismatches(s) == 0; });
    }

    // Starts a round with the mouse and waits for the course with nothing but the button face
    // around it: a compositor that draws the pointer into its pictures (weston) may still show it
    // by the button, where the click left it, in the first picture of the course.
    Shot startRound() {
        title = waitForTitle();
        EXPECT_TRUE(game->click(ButtonRightPart));
        game->park();
        const Colour face = Reference::get().buttonFace;
        return game->waitFor([face](const Shot& s) {
            return courseShown(s) && s.count(WholeSurface, [face](Colour c) { return c != face; },
                                             {Field, MainButton}) == 0;
        });
    }

    // Charges from Resting with a click on JUMP and waits for the gauge to run.
    Shot startCharging(QPoint at = ButtonLeftPart) {
        EXPECT_TRUE(game->click(at));
        return game->waitFor([](const Shot& s) { return litSegments(s).value_or(0) > 0; });
    }

    // The title as it showed before the last round began, controls and all.
    Shot title;
    std::unique_ptr<Desktop> desktop;
    std::optional<Game> game; // ends before its desktop
};

TEST_P(OnEveryDesktop, TheTitleIsTheGamesOwnPicture) {
    ASSERT_NO_FATAL_FAILURE(bringUp());
    if (desktop->readsTitles()) {
        EXPECT_EQ(game->window().title, desktop->trimsTitles() ? "ZEPA GAME" : "ZEPA GAME ");
    }
    EXPECT_EQ(game->place().size(), QSize(446, 277));
    const Shot title = waitForTitle();
    save(title, "title");
    ASSERT_EQ(title.factor, 1);
    EXPECT_EQ(titleMismatches(title), 0);
    // What a player sees, whatever the game paints for itself: the labels' letters in the
    // system button-text colour on the button face, and nothing else around the controls.
    const Colour face = title.at(0, 0);
    const auto text = static_cast<Colour>(
        QGuiApplication::palette().color(QPalette::ButtonText).rgb() & 0xFFFFFFU);
    EXPECT_EQ(title.count(WholeSurface, [&](Colour c) { return !textShade(c, face, text); },
                          {MainButton, ExitButton, LevelList}),
              0);
    EXPECT_GT(title.count(WholeSurface, [&](Colour c) { return c == text; }), 500);
    EXPECT_TRUE(wroteNothing(*game));
}

TEST_P(OnEveryDesktop, AWholeRoundWithTheMouseEndsInGameOverAndReturnBringsBackTheTitle) {
    ASSERT_NO_FATAL_FAILURE(bringUp());
    const QRect& jumper = StartingJumper;
    const int jumperArea = jumper.width() * jumper.height();
    const auto jumperIs = [&](Colour colour) {
        return [=](const Shot& s) { return s.count(jumper, colour) == jumperArea; };
    };
    // Full-strength jumps always end in a fall; a press that comes late charges again from the
    // left, and a few rounds then reach the goal instead. Another round is played then.
    std::optional<GameLabel> end;
    for (int round = 0; round < 3 && end != Label2; ++round) {
        SCOPED_TRACE(round);
        const Shot course = startRound();
        ASSERT_TRUE(courseShown(course));
        save(course, "course");
        expectFreshCourse(course);
        // The jumper blinks where it stands.
        EXPECT_TRUE(jumperIs(Red)(game->waitFor(jumperIs(Red))));
        EXPECT_TRUE(jumperIs(Navy)(game->waitFor(jumperIs(Navy))));

        end.reset();
        for (int jump = 0; jump < 12 && !end; ++jump) {
            SCOPED_TRACE(jump);
            // JUMP: the gauge fills from the left, segment by segment, and starts again. The
            // pointer stays on the button, clear of the field and the gauge. The press goes out
            // when 17 of the 18 segments show. Whether it reaches the game at once, a tick later
            // (18 segments) or a few ticks later (the gauge started again: one or two), the jump
            // falls on every course; a press at 16 segments reaches the goal on half of them
            // (200 seeded rounds played through the window's handlers), and three such rounds
            // in a row failed this test now and then.
            std::set<int> seen = {litSegments(startCharging()).value_or(-1)};
            int malformed = 0;
            const auto nearlyFull = [](std::optional<int> lit) {
                return lit.value_or(0) == GaugeSegments - 1;
            };
            const Shot strong = game->waitFor([&](const Shot& s) {
                const std::optional<int> lit = litSegments(s);
                malformed += !lit.has_value();
                seen.insert(lit.value_or(-1));
                return nearlyFull(lit);
            });
            EXPECT_EQ(malformed, 0);
            ASSERT_TRUE(nearlyFull(litSegments(strong)));
            EXPECT_GE(seen.size(), 2U) << "the gauge did not grow";
            // The launch: a press and its release.
            ASSERT_TRUE(desktop->press(Button::Left) && desktop->release(Button::Left));
            if (jump == 0) {
                const Shot flying = game->waitFor(launched);
                EXPECT_TRUE(launched(flying));
                if (!qEnvironmentVariableIsEmpty("ZEPA_SCREENSHOT_DIR")) {
                    QThread::msleep(1100); // a picture with more of the arc
                    save(game->shot(), "flight");
                }
            }
            // A landing clears the gauge; a fall or the goal shows its result label.
            const Shot landed = game->waitFor(
                [](const Shot& s) { return result(s).has_value() || litSegments(s) == 0; },
                FlightWait);
            end = result(landed);
            if (!end) {
                ASSERT_EQ(litSegments(landed), 0) << "the jump did not end";
            }
        }
        ASSERT_TRUE(end.has_value()) << "twelve jumps without reaching an end";
        // The trail: the first jump's first square is still there, in flight Blue.
        const Shot finished = game->shot();
        save(finished, "result");
        EXPECT_GE(finished.count(FirstStepBand, Navy), 4);
        EXPECT_EQ(result(finished), end);

        // RETURN: the title again, pixel for pixel, and the controls as they were before the
        // round, their captions included.
        ASSERT_TRUE(game->click(ButtonLeftPart));
        EXPECT_EQ(titleMismatches(waitForTitle()), 0);
        const Shot again =
            game->waitFor([&](const Shot& s) { return s.image == title.image; }, 5000);
        save(again, "title-again");
        EXPECT_TRUE(again.image == title.image)
            << "the window after RETURN is not the one before the round";
    }
    EXPECT_EQ(end, std::optional<GameLabel>(Label2));
}

TEST_P(OnEveryDesktop, TheRightButtonLaunches) {
    ASSERT_NO_FATAL_FAILURE(bringUp());
    ASSERT_TRUE(courseShown(startRound()));
    startCharging();
    ASSERT_TRUE(desktop->press(Button::Right) && desktop->release(Button::Right));
    EXPECT_TRUE(launched(game->waitFor(launched)));
}

TEST_P(OnEveryDesktop, APressAtDoubleClickSpeedLaunches) {
    ASSERT_NO_FATAL_FAILURE(bringUp());
    ASSERT_TRUE(courseShown(startRound()));
    // JUMP, and at once another click at the same place: Qt takes its press for a double-click.
    ASSERT_TRUE(game->moveTo(ButtonLeftPart));
    ASSERT_TRUE(desktop->doubleClick());
    EXPECT_TRUE(launched(game->waitFor(launched)));
}

TEST_P(OnEveryDesktop, SpaceStartsAndChargesButNeverLaunches) {
    ASSERT_NO_FATAL_FAILURE(bringUp());
    waitForTitle();
    // The main button has the focus: Space clicks it.
    ASSERT_TRUE(game->type("space"));
    ASSERT_TRUE(courseShown(game->waitFor(courseShown))) << "Space did not start a round";
    ASSERT_TRUE(game->type("space"));
    ASSERT_GT(litSegments(game->waitFor([](const Shot& s) {
                  return litSegments(s).value_or(0) > 0;
              })).value_or(0),
              0)
        << "Space did not start the gauge";
    // Charging: Space clicks the button again, and nothing may fly. The gauge goes round twice
    // while the test watches.
    ASSERT_TRUE(game->type("space"));
    int wraps = 0, previous = 0;
    bool flew = false;
    game->waitFor([&](const Shot& s) {
        flew = flew || launched(s);
        const int lit = litSegments(s).value_or(0);
        wraps += lit < previous;
        previous = lit;
        return flew || wraps >= 2;
    });
    EXPECT_FALSE(flew) << "Space launched the jumper";
    EXPECT_GE(wraps, 2);
    // Still charging: the mouse launches.
    ASSERT_TRUE(game->click(ButtonLeftPart));
    EXPECT_TRUE(launched(game->waitFor(launched)));
}

// On a 1024 x 768 screen the window at zoom 2 (892 x 554 and its frame) fits; at zoom 3
// (1338 x 831) it does not.
TEST_P(OnEveryDesktop, ZoomKeysMagnifyTheWholeWindowWithinTheScreen) {
    ASSERT_NO_FATAL_FAILURE(bringUp({QSize(1024, 768), 1}));
    const QRect screen = desktop->screen();
    ASSERT_EQ(screen, QRect(0, 0, 1024, 768));
    waitForTitle();
    const auto sizeBecomes = [&](QSize size) {
        return game->waitForPlace([&](const QRect& place) { return place.size() == size; });
    };
    const auto whollyOnScreen = [&] {
        if (!desktop->programsPlaceWindows()) {
            // The compositor keeps the window's top-left corner where it was, so a larger
            // window reaches past the screen's edge: the test brings it into view as a player
            // would.
            EXPECT_TRUE(desktop->moveWindow(game->window(), QPoint(0, 0)));
        }
        const bool inside =
            game->waitForPlace([&](const QRect&) { return screen.contains(game->frame()); }, 5000);
        const QRect frame = game->frame();
        return ::testing::AssertionResult(inside)
               << "the frame spans " << frame.left() << "," << frame.top() << " to "
               << frame.right() << "," << frame.bottom();
    };

    // Near the bottom right corner, where a larger window no longer fits without moving.
    const QSize frame = game->frame().size();
    ASSERT_TRUE(desktop->moveWindow(game->window(), QPoint(screen.width() - frame.width() - 16,
                                                           screen.height() - frame.height() - 16)));
    ASSERT_TRUE(game->type("ctrl+plus"));
    // A desktop that finds windows by picture sees no part past the screen's edge: there the
    // window, once it has grown, is brought into view before it is measured.
    if (!desktop->seesPastTheScreen()) {
        game->waitForPlace([](const QRect& place) { return place.size() != QSize(446, 277); });
        EXPECT_TRUE(whollyOnScreen());
    }
    ASSERT_TRUE(sizeBecomes(QSize(892, 554)));
    EXPECT_TRUE(whollyOnScreen());
    const Shot zoomed = waitForTitle();
    save(zoomed, "title-zoom2");
    EXPECT_EQ(zoomed.factor, 2);
    EXPECT_EQ(titleMismatches(zoomed), 0) << "not the title as the game paints it at zoom 2";
    EXPECT_GT(splitBlocks(zoomed, TitleLetters), 500) << "the title's letters are magnified blocks";

    // Had the zoom gone past 2, one step back would leave it at 2 or more.
    ASSERT_TRUE(game->type("ctrl+plus ctrl+plus ctrl+minus"));
    EXPECT_TRUE(sizeBecomes(QSize(446, 277))) << "Ctrl+Plus went past the zoom that fits";
    EXPECT_TRUE(whollyOnScreen());
    EXPECT_EQ(titleMismatches(waitForTitle()), 0);

    // Ctrl+0 goes back to 1 from any zoom.
    ASSERT_TRUE(game->type("ctrl+plus"));
    ASSERT_TRUE(sizeBecomes(QSize(892, 554)));
    ASSERT_TRUE(game->type("ctrl+0"));
    EXPECT_TRUE(sizeBecomes(QSize(446, 277)));
    EXPECT_EQ(titleMismatches(waitForTitle()), 0);
}

// Two device pixels to a logical one: every surface pixel a 2 x 2 block of one colour, the
// title as the game paints it, and no zoom that would not fit the screen's 512 x 384 logical
// pixels.
TEST_P(OnEveryDesktop, AtScale2TheWindowShowsExactBlocksAndCtrlPlusDoesNotGrowIt) {
    ASSERT_NO_FATAL_FAILURE(bringUp({QSize(1024, 768), 2}));
    const Shot title = waitForTitle();
    save(title, "title-scale2");
    ASSERT_EQ(title.factor, 2);
    EXPECT_EQ(titleMismatches(title), 0);
    EXPECT_GT(splitBlocks(title, TitleLetters), 500) << "the title's letters are magnified blocks";

    // Zoom 2 would be 892 logical pixels wide. The Space after Ctrl+Plus starts a round, so once
    // the course shows, the zoom key has been handled too. Where the desktop tells the game a
    // wrong screen size, only the course is checked.
    const QString misreported = desktop->screenSizeMisreported();
    if (!misreported.isEmpty())
        std::cout << "Ctrl+Plus at scale 2 not checked: " << misreported.toStdString() << "\n";
    ASSERT_TRUE(game->type(misreported.isEmpty() ? "ctrl+plus space" : "space"));
    const Shot course = game->waitFor(courseShown);
    save(course, "course-scale2");
    ASSERT_TRUE(courseShown(course));
    EXPECT_EQ(course.factor, 2) << "Ctrl+Plus grew the window past the screen";
    expectFreshCourse(course);
    EXPECT_TRUE(wroteNothing(*game));
}

// At the desktop scales between 1 and 2 every game pixel keeps its weight on the screen. The
// charging gauge shows it: its lit segments and the gaps of button face between them are 10 or 11
// and 3 or 4 pixels wide, sizes that magnifying by nearest neighbour makes uneven (a 3-pixel gap
// shows 4 or 5 device pixels wide at 150%, not 4.5).
TEST_P(OnEveryDesktop, AtFractionalScalesEveryGamePixelKeepsItsWeight) {
    const Colour face = Reference::get().buttonFace;
    for (const double scale : {1.25, 1.5, 1.75}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        game.reset();
        ASSERT_NO_FATAL_FAILURE(bringUp({QSize(1024, 768), scale}));
        if (const QString missing = desktop->fractionalScalesMissing(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        const auto picture = [&] { return desktop->grab(game->place()); };
        const auto at = [&](const QImage& shown, QPoint pixel) {
            const QPoint middle(int(std::floor((pixel.x() + 0.5) * scale)),
                                int(std::floor((pixel.y() + 0.5) * scale)));
            return shown.rect().contains(middle)
                       ? static_cast<Colour>(shown.pixel(middle) & 0xFFFFFFU)
                       : NoColour;
        };
        ASSERT_TRUE(game->park());
        const auto courseShows = [&] {
            const QImage shown = picture();
            return at(shown, {S::column(300), S::row(3400)}) == DarkGreen &&
                   at(shown, {S::column(3000), S::row(500)}) == White;
        };
        // Space starts a round once the window has the keyboard, which a new window on a
        // compositor gets a moment after it shows; a Space that comes too early is given again.
        bool started = false;
        for (int attempt = 0; attempt < 3 && !started; ++attempt) {
            ASSERT_TRUE(game->type("space")); // START
            started = waitUntil(courseShows, LongWait / 3);
        }
        ASSERT_TRUE(started) << "no course showed";
        ASSERT_TRUE(game->type("space")); // the gauge runs

        // Along device rows well inside the gauge, each lit segment and each gap between two lit
        // ones, against its size in game pixels.
        std::set<int> gapsMeasured;
        double worst = 0;
        std::string worstAt = "nothing measured";
        QImage shown;
        waitUntil(
            [&] {
                shown = picture();
                for (int y = int(std::ceil((Gauge.top() + 1) * scale));
                     y < int((Gauge.bottom() - 1) * scale); ++y) {
                    std::vector<bool> lit(GaugeSegments);
                    for (int k = 0; k < GaugeSegments; ++k) {
                        const QRect segment = gaugeSegment(k);
                        const double w = runWeight(shown, scale, segment.left(), segment.right(), y,
                                                   YellowSegment, face) /
                                         segment.width();
                        lit[std::size_t(k)] = w > 0.5;
                        if (lit[std::size_t(k)] && std::abs(w - 1) > worst) {
                            worst = std::abs(w - 1);
                            worstAt = "segment " + std::to_string(k) + ": " + std::to_string(w);
                        }
                    }
                    for (int k = 0; k + 1 < GaugeSegments; ++k) {
                        if (!lit[std::size_t(k)] || !lit[std::size_t(k) + 1])
                            continue;
                        const int left = gaugeSegment(k).right() + 1;
                        const int right = gaugeSegment(k + 1).left() - 1;
                        const double w =
                            runWeight(shown, scale, left, right, y, face, YellowSegment) /
                            (right - left + 1);
                        gapsMeasured.insert(k);
                        if (std::abs(w - 1) > worst) {
                            worst = std::abs(w - 1);
                            worstAt = "the gap after segment " + std::to_string(k) + ", " +
                                      std::to_string(right - left + 1) +
                                      " pixels wide: " + std::to_string(w);
                        }
                    }
                }
                return gapsMeasured.size() >= GaugeSegments - 1;
            },
            LongWait);
        save(Shot(shown), QStringLiteral("gauge-at-%1").arg(scale));
        EXPECT_GE(gapsMeasured.size(), 8U) << "the gauge was seen too little lit to measure";
        EXPECT_LE(worst, 0.05) << "the worst weight, against its size: " << worstAt;
        EXPECT_TRUE(wroteNothing(*game));
    }
}

TEST_P(OnEveryDesktop, ExitEndsTheProgramWithStatus0) {
    ASSERT_NO_FATAL_FAILURE(bringUp());
    waitForTitle();
    ASSERT_TRUE(game->click(ExitButton.center()));
    EXPECT_TRUE(endsWithStatus0(*game)) << "after EXIT";
}

// Each way the desktop offers to close a window, on a few games in a row: the program's end
// races with the teardown of its display connection, and one that hangs on the way out shows
// within them.
TEST_P(OnEveryDesktop, ClosingTheWindowThroughTheDesktopEndsTheProgramWithStatus0) {
    ASSERT_NO_FATAL_FAILURE(bringUp());
    constexpr int Games = 5;
    for (const Desktop::Closing& closing : desktop->closings()) {
        SCOPED_TRACE(closing.how);
        for (int attempt = 0; attempt < Games; ++attempt) {
            SCOPED_TRACE(attempt);
            if (!game)
                game.emplace(*desktop);
            ASSERT_TRUE(isUp(*game));
            waitForTitle();
            ASSERT_TRUE(closing.close(*desktop, game->window()));
            ASSERT_TRUE(endsWithStatus0(*game));
            game.reset();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    , OnEveryDesktop, ::testing::ValuesIn(desktopsWhere([](const DesktopEntry&) { return true; })),
    testNameOf);

} // namespace
} // namespace zepa::e2e
