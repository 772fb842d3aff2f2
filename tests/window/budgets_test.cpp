// Budgets that can be counted rather than timed: timer wake-ups in each state of a round, and the
// pixels a tick repaints.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/game_window.h"
#include "qt/surface_view.h"
#include "tests/support/event_tally.h"
#include "tests/support/round_player.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QRegion>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <utility>
#include <vector>

namespace zepa {
namespace {

using State = GameStateValue;

// The wake-ups a player's screen needs in a state, per second: a blink, a gauge segment, a step
// of the flight. A busy machine delivers fewer timer events, never more, so an upper bound holds
// however loaded the machine is; one more per timer may fall on either edge of the watch.
struct WakeUpBudget {
    const char* name;
    State state;
    std::function<void(Form1&)> reach;
    double perSecond;
    int timersAtTheEdges;
};

// A flight long enough to outlast the watch: high over the field, rising fast.
void keepFlying(Form1& form) {
    form.round().JumperY = 3000;
    form.round().VelocityY = -400;
}

TEST(Budgets, WakeUpsInEachStateAreOnlyThoseItsPictureNeeds) {
    constexpr int WatchMs = 1000;
    Form1 live(1, Form1::Clock::Live);
    live.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&live));
    QTest::qWait(200); // the window's own first events

    const auto click = [](Form1& form) { form.Command1_Click(); };
    const std::vector<WakeUpBudget> budgets = {
        {"title", State::Title, [](Form1&) {}, 0, 0},
        {"resting", State::Resting, click, 7, 1},
        {"charging", State::Charging, click, 40, 2},
        {"flying", State::Flying,
         [&](Form1& form) {
             RoundPlayer(form).launch();
             keepFlying(form);
         },
         13, 1},
        {"finished", State::Finished, [](Form1& form) { RoundPlayer(form).leaveField(); }, 0, 0},
        {"back at the title", State::Title, click, 0, 0},
    };
    for (const WakeUpBudget& budget : budgets) {
        SCOPED_TRACE(budget.name);
        budget.reach(live);
        ASSERT_EQ(live.round().GameState, budget.state);
        QTest::qWait(50); // the repaint of the change itself
        // Every timer event of the program, Qt's own included: each is a wake-up.
        EventTally counter(QEvent::Timer, QApplication::instance());
        QElapsedTimer watch;
        watch.start();
        QTest::qWait(WatchMs);
        const double seconds = static_cast<double>(watch.elapsed()) / 1000;
        EXPECT_LE(counter.count, budget.perSecond * seconds + budget.timersAtTheEdges)
            << counter.count << " wake-ups in " << seconds << " s";
        // Where a timer must run, a count of none says the tally saw nothing.
        if (budget.perSecond > 0) {
            EXPECT_GT(counter.count, 0) << "no wake-up counted in " << seconds << " s";
        }
    }
}

// A tick must not start its timer's period afresh: that would add the tick's own work to every
// period and slow the game on a busy machine. So the time left to the next tick only ever falls.
TEST(Budgets, ATickLeavesItsTimersPeriodRunning) {
    Form1 live(1, Form1::Clock::Live);
    live.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&live));
    live.Command1_Click(); // START
    live.Command1_Click(); // JUMP
    ASSERT_EQ(live.round().GameState, State::Charging);
    for (const auto& [name, timer, tick] :
         {std::tuple{"gauge", &live.gaugeTimer(), &Form1::Timer1_Timer},
          std::tuple{"motion", &live.motionTimer(), &Form1::Timer2_Timer}}) {
        SCOPED_TRACE(name);
        QTest::qWait(10);
        const int before = timer->remainingTime();
        (live.*tick)();
        ASSERT_TRUE(timer->isActive());
        EXPECT_LE(timer->remainingTime(), before);
    }
}

// Delivers the repaints asked for, and gives what was painted since the last call.
QRegion takePainted(EventTally& paints) {
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    return std::exchange(paints.painted, QRegion());
}

long long area(const QRegion& region) {
    long long pixels = 0;
    for (const QRect& rect : region)
        pixels += static_cast<long long>(rect.width()) * rect.height();
    return pixels;
}

// The pixels that differ between two pictures of the surface.
QRegion changed(const QImage& before, const QImage& after) {
    QRegion pixels;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y))
                pixels += QRect(x, y, 1, 1);
    return pixels;
}

// Boxes a player sees change, in window pixels.
constexpr long long GaugeSegment = 11 * 32;
constexpr long long WholeGauge = 240 * 32;
constexpr long long Jumper = 4 * 4;
constexpr long long ResultLabel = 137 * 15;
// The field behind the main button, which Qt repaints when the button's caption changes.
constexpr long long MainButton = 137 * 33;

// What ticks of one kind may repaint, in window pixels: so much a tick, and once some larger
// box. Every pixel that changes must be among those repainted, so that the screen shows it.
struct RepaintBudget {
    const char* what;
    std::function<void(Form1&)> prepare;
    int ticks;
    std::function<void(Form1&)> tick;
    long long perTick;
    long long once;
    State after;
};

// START, JUMP, so many gauge segments, then the launch.
void jumpAfter(Form1& form, int segments) {
    RoundPlayer player(form);
    ASSERT_TRUE(player.start() && player.charge(segments) && player.launch());
}

TEST(Budgets, EachTickRepaintsOnlyWhatChanged) {
    constexpr int WholeFlight = 100; // more steps than any flight takes
    const auto gaugeTick = [](Form1& form) { form.Timer1_Timer(); };
    const auto motionTick = [](Form1& form) { form.Timer2_Timer(); };
    const std::vector<RepaintBudget> budgets = {
        {"two cycles of the gauge",
         [](Form1& form) {
             RoundPlayer player(form);
             ASSERT_TRUE(player.start() && player.charge(0));
         },
         36, gaugeTick, GaugeSegment, WholeGauge, State::Charging},
        {"blinks", [](Form1& form) { form.Command1_Click(); }, 4, motionTick, Jumper, 0,
         State::Resting},
        // On this course a jump of eight segments lands on a platform, and one falls short.
        {"a flight that lands", [](Form1& form) { jumpAfter(form, 8); }, WholeFlight, motionTick,
         Jumper, WholeGauge, State::Resting},
        {"a flight that ends the round", [](Form1& form) { jumpAfter(form, 1); }, WholeFlight,
         motionTick, Jumper, ResultLabel + MainButton, State::Finished},
    };
    for (const RepaintBudget& budget : budgets) {
        SCOPED_TRACE(budget.what);
        Form1 form(7, Form1::Clock::Manual);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        auto* view = form.findChild<SurfaceView*>();
        ASSERT_NE(view, nullptr);
        EventTally paints(QEvent::Paint, view);
        budget.prepare(form);
        const State during = form.round().GameState;
        takePainted(paints);
        long long painted = 0;
        int ticks = 0;
        while (ticks < budget.ticks && form.round().GameState == during) {
            const QImage before = surfaceImage(form.surface()).copy();
            budget.tick(form);
            ++ticks;
            const QRegion repainted = takePainted(paints);
            const QRegion missed = changed(before, surfaceImage(form.surface())) - repainted;
            EXPECT_TRUE(missed.isEmpty())
                << "tick " << ticks << " left " << area(missed) << " changed pixels unshown";
            painted += area(repainted);
        }
        EXPECT_EQ(form.round().GameState, budget.after);
        // Every tick here changes the picture: no repaint at all says none was seen.
        EXPECT_GT(painted, 0) << "no repaint seen over " << ticks << " ticks";
        EXPECT_LE(painted, ticks * budget.perTick + budget.once) << "over " << ticks << " ticks";
    }
}

} // namespace
} // namespace zepa
