// The invariant checker's own test: faults planted behind the game's back, each of which it must
// report under its name.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/invariants.h"
#include "tests/support/round_player.h"

#include "qt/surface_view.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace zepa {
namespace {

using invariants::Violation;
using State = GameStateValue;

// The invariant checker is worth its runs only if it notices a broken game. Each fault below is
// planted behind the game's back at a moment of a round reached through the window's handlers,
// and the checker must report it under its name.
using Moment = std::function<bool(RoundPlayer&)>;

// One row of the table: moment brings a sound window to a certain point, plant damages it there,
// and the next checks must find the damage and give it the name in reported.
struct PlantedFault {
    const char* fault;
    // A std::function, because moments such as chargedFor(18) carry a captured tick count. False
    // means a step of the round failed, and the row then fails before anything is planted.
    Moment moment;
    // A plain function pointer, so the lambdas in the table can capture nothing; all they need
    // comes through the window and its surface.
    void (*plant)(Form1&, DrawingSurface&);
    // Several rows share a name, such as "timers" or "position", so the fault text and the
    // violation's detail tell them apart.
    const char* reported;
    // Rows that leave this out get false and go straight to the full check. With true, the full
    // check must still find a fault that check(false) has just passed over.
    bool quickCheckFirst = false; // as the soak does: a check without the picture comes first
};

// Plays no step, so the fault meets the window as it was first shown.
bool title(RoundPlayer&) {
    return true;
}
bool started(RoundPlayer& p) {
    return p.start();
}
// The tick count is captured by value because the returned lambda outlives this call. A failed
// start() ends the chain, so charge() never runs without a round.
Moment chargedFor(int ticks) {
    return [ticks](RoundPlayer& p) { return p.start() && p.charge(ticks); };
}
// Stops right after press(), for the rows that tamper with the launch speed or the gauge timer at
// that point.
Moment pressedAfter(int ticks) {
    return [ticks](RoundPlayer& p) { return p.start() && p.charge(ticks) && p.press(); };
}
// Rows needing a later moment call the result at once and add a step, as in launchedAfter(2)(p) &&
// p.motionTick().
Moment launchedAfter(int ticks) {
    return [ticks](RoundPlayer& p) { return p.start() && p.charge(ticks) && p.launch(); };
}

TEST(Invariants, EveryPlantedFaultIsReportedByName) {
    const PlantedFault faults[] = {
        {"the jumper painted in the other colour of its blink", started,
         [](Form1& w, DrawingSurface& s) {
             // The box follows the round's own position, so it covers the jumper wherever the
             // start has put it.
             const Round& r = w.round();
             s.FilledBox(r.JumperX, r.JumperY, r.JumperX + 40, r.JumperY + 40,
                         paletteColour(LightRed));
         },
         "jumper"},
        {"a gauge segment painted past the last one", chargedFor(18),
         [](Form1&, DrawingSurface& s) {
             s.FilledBox(6400, 3800, 6550, 4300, paletteColour(Yellow));
         },
         "colours"},
        {"Power counted past the last segment", chargedFor(18),
         [](Form1& w, DrawingSurface&) { w.round().Power = 18; }, "power"},
        {"a segment shown that the gauge has not reached, in a row the quick look skips",
         chargedFor(3),
         [](Form1&, DrawingSurface& s) {
             s.FilledBox(3850, 3800, 3850, 3800, paletteColour(Yellow)); // segment 5's top row
         },
         "gauge", true},
        {"a result label over a running round",
         [](RoundPlayer& p) { return launchedAfter(2)(p) && p.motionTick(); },
         [](Form1&, DrawingSurface& s) { s.showLabel(Label2); }, "result"},
        {"a stray pixel on the field in a colour the game never paints there", started,
         [](Form1&, DrawingSurface& s) {
             // Equal corners paint a single pixel. Yellow is a gauge colour, so it is the place
             // that makes it wrong.
             s.FilledBox(3000, 1000, 3000, 1000, paletteColour(Yellow));
         },
         "colours", true},
        {"a mark left on the field's top row", started,
         [](Form1&, DrawingSurface& s) {
             s.FilledBox(3000, 190, 3000, 190, paletteColour(LightGreen));
         },
         "marks"},
        {"a pixel of the title screen changed", title,
         [](Form1&, DrawingSurface& s) { s.FilledBox(100, 100, 100, 100, paletteColour(Blue)); },
         "title"},
        {"the round's caption kept after its end",
         [](RoundPlayer& p) { return launchedAfter(0)(p) && p.leaveField(); },
         [](Form1& w, DrawingSurface&) { w.mainButton()->setText("JUMP"); }, "caption"},
        {"a launch stronger than the segments shown", pressedAfter(3),
         [](Form1& w, DrawingSurface&) { w.round().VelocityY = -80; }, "launch"},
        {"a round played at another level than its text", title,
         [](Form1& w, DrawingSurface&) {
             // The round starts here and not through the player, so watch does not run between the
             // click and the changed count.
             w.Command1_Click(); // NORMAL
             w.round().PlatformCount = 25;
         },
         "level"},
        {"the gauge timer left running after the launch", pressedAfter(1),
         [](Form1& w, DrawingSurface&) { w.round().Timer1Interval = w.round().Timer2Interval; },
         "timers"},
        {"a landing that leaves the motion timer at the flight's pace", launchedAfter(0),
         [](Form1& w, DrawingSurface&) {
             // Called directly for the same reason: the checks after planting see the landing and
             // the wrong interval as one step.
             w.Timer2_Timer(); // no strength: it lands where it stood
             w.round().Timer2Interval = 80;
         },
         "timers"},
        {"a phase the game does not have", started,
         [](Form1& w, DrawingSurface&) { w.round().GameState = static_cast<State>(6); }, "state"},
        {"the jumper moved off its 60-unit steps", started,
         [](Form1& w, DrawingSurface&) { w.round().JumperX += 30; }, "position"},
        {"the jumper given a colour it never takes", started,
         [](Form1& w, DrawingSurface&) { w.round().JumperColor = Yellow; }, "position"},
        {"the level list shown during a round", started,
         [](Form1& w, DrawingSurface&) { w.levelList()->show(); }, "controls"},
        {"the main button's focus lost during a round", started,
         [](Form1& w, DrawingSurface&) { w.findChild<SurfaceView*>()->setFocus(); }, "focus"},
        {"the title hidden during a round", started,
         [](Form1&, DrawingSurface& s) { s.hideLabel(Label1); }, "labels"},
        {"a window that no longer shows the field", started,
         [](Form1& w, DrawingSurface&) { w.findChild<SurfaceView*>()->hide(); }, "shown"},
    };
    // Each row gets its own window, checker and player, so one fault cannot hide or cause
    // another's report.
    for (const PlantedFault& f : faults) {
        SCOPED_TRACE(f.fault);
        Form1 window(7, Form1::Clock::Manual);
        window.show();
        window.activateWindow();
        // Delivers the pending show and activation events before the checker first looks at
        // visibility and focus.
        QCoreApplication::processEvents();
        invariants::Checker checker(window);
        RoundPlayer player(window);
        // Checks the game at the player's steps, so a violation found after planting comes from
        // the fault and not from the way there.
        player.watch = [&](RoundPlayer::Step) {
            const std::optional<Violation> sound = checker.check();
            // The message is built only when the expectation fails, so sound is never dereferenced
            // while empty.
            EXPECT_FALSE(sound) << "before the fault: " << sound->name << ": " << sound->detail;
            return !sound;
        };
        ASSERT_TRUE(f.moment(player)) << "the moment was not reached";
        // Planted behind the game's back, as a stray write would be.
        f.plant(window, const_cast<DrawingSurface&>(window.surface()));
        // The looks go from narrow to wide, and the first violation found is the one compared.
        std::optional<Violation> found = f.quickCheckFirst ? checker.check(false) : std::nullopt;
        if (!found)
            found = checker.check();
        if (!found) // what the window shows is checked apart, now and then
            found = checker.checkShown();
        // Must come before found is dereferenced below. A failure here leaves the whole test, so
        // later rows do not run, while a wrong name lets the loop go on.
        ASSERT_TRUE(found) << "not reported";
        EXPECT_EQ(found->name, f.reported) << found->detail;
    }
}

} // namespace
} // namespace zepa
