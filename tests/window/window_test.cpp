// Tests of the game window through real Qt input events: controls, keyboard against mouse, grabs
// and exit.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/game_window.h"
#include "qt/surface_view.h"
#include "qt/title_bar.h"
#include "tests/support/event_tally.h"
#include "tests/support/qt_input.h"
#include "tests/support/round_player.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <utility>

namespace zepa {
namespace {

using State = GameStateValue;

// How long after the watch began the timer's next tick is due, in whole milliseconds (one may be
// lost to rounding). Time the machine loses before the reading moves both parts alike, so a
// loaded or emulated machine gives the same answer as a quiet one.
qint64 dueAfter(const QTimer& timer, const QElapsedTimer& watch) {
    const int remaining = timer.remainingTime();
    return remaining < 0 ? -1 : remaining + watch.elapsed();
}

class WindowTest : public ::testing::Test {
protected:
    WindowTest() : window(42, Form1::Clock::Manual) {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
    }

    QPoint onMainButton() const { return window.mainButton()->geometry().center(); }
    void press(Qt::MouseButton button, QPoint at) {
        QTest::mousePress(window.windowHandle(), button, {}, at);
    }
    void release(Qt::MouseButton button, QPoint at) {
        QTest::mouseRelease(window.windowHandle(), button, {}, at);
    }
    void click(Qt::MouseButton button) {
        QTest::mouseClick(window.windowHandle(), button, {}, onMainButton());
    }
    void space() { QTest::keyClick(window.mainButton(), Qt::Key_Space); }
    State state() { return window.round().GameState; }

    Form1 window;
};

TEST_F(WindowTest, OpensOnTheTitleScreenWithItsControlsInPlace) {
    EXPECT_EQ(window.windowTitle(), "ZEPA GAME ");
    EXPECT_EQ(window.size(), QSize(446, 277));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_FALSE(window.windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window.windowFlags() & Qt::WindowCloseButtonHint);

    EXPECT_EQ(window.mainButton()->geometry(), QRect(24, 232, 137, 33));
    EXPECT_EQ(window.mainButton()->text(), "START");
    EXPECT_EQ(window.exitButton()->geometry(), QRect(288, 232, 137, 33));
    EXPECT_EQ(window.exitButton()->text(), "EXIT");
    QComboBox* list = window.levelList();
    EXPECT_EQ(list->geometry(), QRect(184, 168, 153, 20));
    EXPECT_TRUE(list->isEditable());
    EXPECT_EQ(list->currentText(), "NORMAL");
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->itemText(0), "MANIA");
    EXPECT_EQ(list->itemText(1), "DIFFICULT");
    EXPECT_EQ(list->itemText(2), "NORMAL");
    EXPECT_EQ(list->itemText(3), "EASY");

    EXPECT_EQ(window.focusWidget(), window.mainButton());
    EXPECT_EQ(window.mainButton()->nextInFocusChain(), window.exitButton());
    QWidget* afterExit = window.exitButton()->nextInFocusChain();
    EXPECT_TRUE(afterExit == list || afterExit == list->lineEdit());

    EXPECT_EQ(state(), State::Title);
    EXPECT_EQ(window.round().Timer1Interval, 0);
    EXPECT_EQ(window.round().Timer2Interval, 0);
    // The title's labels are painted on the surface, the rest of it is button face.
    const DrawingSurface& surface = window.surface();
    EXPECT_TRUE(surface.isLabelVisible(Label1) && surface.isLabelVisible(Label4) &&
                surface.isLabelVisible(Label5));
    EXPECT_EQ(surface.pixelAt(5, 5), surface.buttonFace());
}

TEST_F(WindowTest, TheWindowShowsTheSurfaceAsItIsNow) {
    click(Qt::LeftButton);
    ASSERT_EQ(state(), State::Resting);
    const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const QPoint p : {QPoint(100, 100), QPoint(20, 200), QPoint(416, 200), QPoint(5, 5)})
        EXPECT_EQ(static_cast<Colour>(shown.pixel(p) & 0xFFFFFF),
                  window.surface().pixelAt(p.x(), p.y()));
}

TEST_F(WindowTest, AJumpByMouseHidesTheTitleControlsAndTakesTheGaugesStrength) {
    click(Qt::LeftButton);
    EXPECT_EQ(window.mainButton()->text(), "JUMP");
    EXPECT_FALSE(window.levelList()->isVisible());
    EXPECT_FALSE(window.exitButton()->isVisible());
    EXPECT_EQ(window.focusWidget(), window.mainButton());

    click(Qt::LeftButton);
    EXPECT_EQ(state(), State::Charging);
    EXPECT_EQ(window.round().Power, -1);
    window.Timer1_Timer();
    window.Timer1_Timer();
    press(Qt::LeftButton, onMainButton());
    EXPECT_EQ(window.round().VelocityY, -40);
}

TEST_F(WindowTest, TheKeyboardStartsRoundsAndChargesButNeverLaunches) {
    space();
    EXPECT_EQ(state(), State::Resting);
    space();
    EXPECT_EQ(state(), State::Charging);
    space();
    EXPECT_EQ(state(), State::Charging);
    QTest::keyClick(window.mainButton(), Qt::Key_Return);
    EXPECT_EQ(state(), State::Charging);

    press(Qt::LeftButton, onMainButton());
    ASSERT_EQ(state(), State::Launching);
    space();
    EXPECT_EQ(state(), State::Launching);
    release(Qt::LeftButton, onMainButton());
    EXPECT_EQ(state(), State::Flying);
}

// Where a gesture's press or release happens.
enum class Place { MainButton, Field };

// One press and its release on the real window, in a state reached through the handlers. A
// fast press comes within the double-click interval of a left click on the main button that
// brought the round into its state, so that it reaches the button as a double-click.
struct Gesture {
    const char* name;
    Qt::MouseButton button;
    bool fast;
    Place pressed, released;
    State before, afterPress, afterRelease;
};

// Brings a fresh window's round into the state through the handlers that gestures call.
void reach(Form1& window, State state) {
    const std::pair<State, void (*)(Form1&)> path[] = {
        {State::Title, [](Form1& w) { w.Command1_Click(); }},
        {State::Resting, [](Form1& w) { w.Command1_Click(); }},
        {State::Charging, [](Form1& w) { w.Command1_MouseDown(); }},
        {State::Launching, [](Form1& w) { w.Command1_MouseUp(); }},
        {State::Flying, [](Form1& w) { RoundPlayer(w).leaveField(); }},
    };
    for (const auto& [from, next] : path)
        if (window.round().GameState == from && from != state)
            next(window);
}

TEST(WindowGestures, EachPressAndReleaseMovesTheRoundAsItsButtonAndPlaceAllow) {
    constexpr auto Left = Qt::LeftButton, Right = Qt::RightButton, Middle = Qt::MiddleButton;
    constexpr auto On = Place::MainButton, Off = Place::Field;
    const Gesture gestures[] = {
        {"a left click starts a round", Left, false, On, On, State::Title, State::Title,
         State::Resting},
        {"a left click starts the gauge", Left, false, On, On, State::Resting, State::Resting,
         State::Charging},
        {"a left press launches, its release starts the flight", Left, false, On, On,
         State::Charging, State::Launching, State::Flying},
        {"a left click in flight does nothing", Left, false, On, On, State::Flying, State::Flying,
         State::Flying},
        {"a left click returns to the title", Left, false, On, On, State::Finished, State::Finished,
         State::Title},
        {"the right button cannot start a round", Right, false, On, On, State::Title, State::Title,
         State::Title},
        {"the right button cannot start the gauge", Right, false, On, On, State::Resting,
         State::Resting, State::Resting},
        {"the right button launches", Right, false, On, On, State::Charging, State::Launching,
         State::Flying},
        {"the middle button launches", Middle, false, On, On, State::Charging, State::Launching,
         State::Flying},
        {"the right button cannot return", Right, false, On, On, State::Finished, State::Finished,
         State::Finished},
        {"a second left press at double-click speed launches", Left, true, On, On, State::Charging,
         State::Launching, State::Flying},
        {"a double-click on START starts the round and the gauge", Left, true, On, On,
         State::Resting, State::Resting, State::Charging},
        {"a left release after leaving the button still starts the flight", Left, false, On, Off,
         State::Charging, State::Launching, State::Flying},
        {"a right release after leaving the button still starts the flight", Right, false, On, Off,
         State::Charging, State::Launching, State::Flying},
        {"a left press dragged off the button starts no gauge", Left, false, On, Off,
         State::Resting, State::Resting, State::Resting},
        {"a left press dragged off the button starts no round", Left, false, On, Off, State::Title,
         State::Title, State::Title},
        {"a press on the field released on the button does not launch", Left, false, Off, On,
         State::Charging, State::Charging, State::Charging},
    };
    // Every event carries its own time, so that a press is fast exactly when it is meant to be.
    // The clock runs far ahead of QTest's, whose presses therefore never pair with these.
    ulong clock = 1UL << 30;
    for (const Gesture& g : gestures) {
        SCOPED_TRACE(g.name);
        Form1 window(42, Form1::Clock::Manual);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QWindow* handle = window.windowHandle();
        qt_input::DoubleClickSpy doubleClicks; // presses that reach the main button as such
        window.mainButton()->installEventFilter(&doubleClicks);
        const auto mouse = [&](QEvent::Type type, Place place, Qt::MouseButton button, int ms) {
            clock += static_cast<ulong>(ms);
            const QPointF local(place == Place::MainButton
                                    ? window.mainButton()->geometry().center()
                                    : QPoint(400, 30)); // over the field
            const Qt::MouseButtons held =
                type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
            qt_input::mouseAt(handle, type, local, button, held, static_cast<int>(clock));
            QCoreApplication::processEvents();
        };

        if (g.fast) { // the state before the click that leads into g.before
            reach(window, g.before == State::Resting ? State::Title : State::Resting);
            mouse(QEvent::MouseButtonPress, Place::MainButton, Qt::LeftButton, 1000);
            mouse(QEvent::MouseButtonRelease, Place::MainButton, Qt::LeftButton, 30);
        } else {
            reach(window, g.before);
        }
        ASSERT_EQ(window.round().GameState, g.before);

        mouse(QEvent::MouseButtonPress, g.pressed, g.button, g.fast ? 40 : 1000);
        EXPECT_EQ(doubleClicks.count, g.fast ? 1 : 0) << "presses taken for double-clicks";
        EXPECT_EQ(window.round().GameState, g.afterPress) << "after the press";
        mouse(QEvent::MouseButtonRelease, g.released, g.button, 30);
        EXPECT_EQ(window.round().GameState, g.afterRelease) << "after the release";
        if (g.afterPress == State::Launching) {
            EXPECT_EQ(window.round().VelocityY, 0); // pressed before the gauge's first tick
        }
    }
}

TEST_F(WindowTest, TypedLevelTextIsUsedAndAddsNoItem) {
    QLineEdit* edit = window.levelList()->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, "EASY");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(window.levelList()->count(), 4);
    window.Command1_Click();
    EXPECT_EQ(window.round().PlatformCount, 25);
}

TEST_F(WindowTest, TypedTextPlaysExactlyAsTypedWithoutCompletion) {
    struct Typed {
        const char* text;
        bool enter;
        int platformCount;
    };
    const Typed cases[] = {{"e", false, 16},    {"easy", false, 16}, {"easy", true, 16},
                           {"Easy", false, 16}, {"M", false, 16},    {"D", true, 16},
                           {"MANIA", false, 6}, {"", false, 16},     {"EASY", true, 25}};
    QLineEdit* edit = window.levelList()->lineEdit();
    for (const Typed& t : cases) {
        SCOPED_TRACE(t.text);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, t.text);
        if (t.enter)
            QTest::keyClick(edit, Qt::Key_Return);
        click(Qt::LeftButton); // the press takes the focus from the list
        ASSERT_EQ(state(), State::Resting);
        EXPECT_EQ(window.round().PlatformCount, t.platformCount);
        window.round().GameState = State::Finished;
        click(Qt::LeftButton);
        ASSERT_EQ(state(), State::Title);
        EXPECT_EQ(window.levelList()->currentText(), t.text); // kept as it was typed
        EXPECT_EQ(window.levelList()->count(), 4);
    }
}

TEST_F(WindowTest, ReturnBringsBackTheTitleWithTheLevelLastUsed) {
    const QImage title = surfaceImage(window.surface()).copy();
    window.levelList()->setCurrentIndex(0);
    click(Qt::LeftButton);
    window.round().GameState = State::Finished;
    window.Timer2_Timer(); // any handler brings the controls in line
    EXPECT_EQ(window.mainButton()->text(), "RETURN");
    click(Qt::LeftButton);
    EXPECT_EQ(state(), State::Title);
    EXPECT_EQ(window.mainButton()->text(), "START");
    EXPECT_TRUE(window.levelList()->isVisible());
    EXPECT_TRUE(window.exitButton()->isVisible());
    EXPECT_EQ(window.levelList()->currentText(), "MANIA");
    EXPECT_EQ(surfaceImage(window.surface()), title);
}

TEST_F(WindowTest, ZoomMagnifiesTheWholeWindowInSharpBlocks) {
    click(Qt::LeftButton);
    const QImage pixels = surfaceImage(window.surface()).copy();
    struct Step {
        Qt::Key key;
        int zoom;
    };
    const Step steps[] = {{Qt::Key_Plus, 2},  {Qt::Key_Equal, 3}, {Qt::Key_Plus, 4},
                          {Qt::Key_Plus, 4},  {Qt::Key_Minus, 3}, {Qt::Key_0, 1},
                          {Qt::Key_Minus, 1}, {Qt::Key_Plus, 2}};
    for (const Step& step : steps) {
        QTest::keyClick(&window, step.key, Qt::ControlModifier);
        ASSERT_EQ(window.zoom(), step.zoom) << "after key " << step.key;
        EXPECT_EQ(window.size(), QSize(446, 277) * step.zoom);
        EXPECT_EQ(window.mainButton()->geometry(),
                  QRect(QPoint(24, 232) * step.zoom, QSize(137, 33) * step.zoom));
    }
    // At zoom 2 every surface pixel is an exact 2 x 2 block of the same colour.
    const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(892, 554) * shown.devicePixelRatio());
    for (int r = 0; r < 220; ++r)
        for (int c = 0; c < DrawingSurface::Width; ++c)
            for (const QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)})
                ASSERT_EQ(static_cast<Colour>(shown.pixel(QPoint(2 * c, 2 * r) + d) & 0xFFFFFF),
                          window.surface().pixelAt(c, r))
                    << c << "," << r;
    // The game is unchanged: the same grid, and Space still activates the focused button.
    EXPECT_EQ(surfaceImage(window.surface()), pixels);
    space();
    EXPECT_EQ(state(), State::Charging);
}

// The largest zoom whose window, frame included, fits the screen's free area. A window of 446 x 277
// at zoom 1 is 892 x 554 at 2, 1338 x 831 at 3 and 1784 x 1108 at 4.
TEST(WindowZoom, StopsAtTheLargestWholeZoomThatFitsTheScreen) {
    struct Case {
        QSize available, frame;
        int zoom;
    };
    const Case cases[] = {
        {{1920, 1200}, {0, 0}, 4}, {{1784, 1108}, {0, 0}, 4},   {{1783, 1108}, {0, 0}, 3},
        {{1920, 1107}, {0, 0}, 3}, {{1920, 1138}, {2, 30}, 4},  {{1920, 1137}, {2, 30}, 3},
        {{1280, 1024}, {0, 0}, 2}, {{1024, 768}, {2, 30}, 2},   {{1024, 583}, {2, 30}, 1},
        {{512, 384}, {0, 0}, 1},   {{892, 554}, {0, 0}, 2},     {{891, 554}, {0, 0}, 1},
        {{200, 100}, {0, 0}, 1},   {{4000, 4000}, {10, 40}, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Form1::largestZoomThatFits(c.available, c.frame), c.zoom)
            << c.available.width() << "x" << c.available.height() << " frame " << c.frame.width()
            << "x" << c.frame.height();
}

TEST_F(WindowTest, AssistiveTechnologyHearsTheControlsAndTheResult) {
    const auto text = [](QWidget* widget, QAccessible::Text kind) {
        return QAccessible::queryAccessibleInterface(widget)->text(kind);
    };
    EXPECT_EQ(text(window.mainButton(), QAccessible::Name), "START");
    EXPECT_FALSE(text(window.mainButton(), QAccessible::Description).isEmpty());
    EXPECT_EQ(text(window.exitButton(), QAccessible::Name), "EXIT");
    // On Linux Qt names an editable list by its text; the role is in the description.
    EXPECT_EQ(window.levelList()->accessibleName(), "Level");
    EXPECT_TRUE(text(window.levelList(), QAccessible::Description).startsWith("EASY"));

    click(Qt::LeftButton);
    EXPECT_EQ(text(window.mainButton(), QAccessible::Name), "JUMP");
    QWidget* field = window.childAt(100, 100);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(text(field, QAccessible::Description), "");

    // A fall from the field's bottom edge ends the round.
    window.round().GameState = State::Flying;
    window.round().JumperY = 3600;
    window.round().VelocityY = 100;
    window.Timer2_Timer();
    ASSERT_EQ(state(), State::Finished);
    EXPECT_EQ(text(window.mainButton(), QAccessible::Name), "RETURN");
    EXPECT_EQ(text(field, QAccessible::Description), "GAME OVER");
    // Where Qt cannot announce it (before 6.8), the button says the result with what it does.
    const QString returns = text(window.mainButton(), QAccessible::Description);
    EXPECT_EQ(returns.count("GAME OVER"), QT_VERSION < QT_VERSION_CHECK(6, 8, 0) ? 1 : 0)
        << returns.toStdString();
    click(Qt::LeftButton);
    EXPECT_EQ(text(field, QAccessible::Description), "");
    EXPECT_FALSE(text(window.mainButton(), QAccessible::Description).contains("GAME OVER"));
}

TEST(WindowTheme, ResultTextStaysReadableOnItsWhiteBackgroundUnderADarkTheme) {
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Button, QColor(0x31, 0x36, 0x3b));
    dark.setColor(QPalette::ButtonText, QColor(0xfc, 0xfc, 0xfc));
    dark.setColor(QPalette::WindowText, QColor(0xfc, 0xfc, 0xfc));
    QApplication::setPalette(dark);
    const Form1 darkWindow(1, Form1::Clock::Manual);
    QApplication::setPalette(original);

    const DrawingSurface& surface = darkWindow.surface();
    EXPECT_EQ(surface.buttonFace(), rgb(0x31, 0x36, 0x3b));
    EXPECT_EQ(surface.label(Label1).foreground, rgb(0xfc, 0xfc, 0xfc)); // on the theme's face
    EXPECT_EQ(surface.label(Label2).foreground, rgb(0, 0, 0));          // on white
    EXPECT_EQ(surface.label(Label3).foreground, rgb(0, 0, 0));

    const Form1 lightWindow(1, Form1::Clock::Manual);
    EXPECT_EQ(lightWindow.surface().label(Label2).foreground,
              static_cast<Colour>(original.color(QPalette::WindowText).rgb() & 0xFFFFFF));
}

// With live timers: a timer runs only while it has something to change on the screen, and the
// gauge's first segment comes one whole period after the click that starts the charge. The input
// goes straight to the button, and the event loop does not run between an action and its checks:
// on a slow or emulated machine a tick falling due meanwhile would move the round on first.
TEST(WindowTimers, RunOnlyWhileTheScreenChanges) {
    Form1 live(1, Form1::Clock::Live);
    live.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&live));
    const QTimer& gauge = live.gaugeTimer();
    const QTimer& motion = live.motionTimer();
    QPushButton* button = live.mainButton();
    const auto running = [](const QTimer& timer) {
        return timer.isActive() ? timer.interval() : 0;
    };
    EXPECT_EQ(gauge.timerType(), Qt::PreciseTimer);
    EXPECT_EQ(motion.timerType(), Qt::PreciseTimer);

    EXPECT_EQ(running(gauge), 0) << "the title";
    EXPECT_EQ(running(motion), 0) << "the title";

    QTest::mouseClick(button, Qt::LeftButton); // START
    EXPECT_EQ(running(gauge), 0) << "resting";
    EXPECT_EQ(running(motion), 150) << "resting";

    QElapsedTimer sinceBeforeTheClick;
    sinceBeforeTheClick.start();
    QTest::mouseClick(button, Qt::LeftButton); // JUMP
    ASSERT_EQ(live.round().GameState, GameStateValue::Charging);
    EXPECT_EQ(running(gauge), 30) << "charging";
    EXPECT_EQ(running(motion), 150) << "charging";
    // Started by the click itself, not somewhere in a period that began earlier: the first tick
    // is due no sooner than a whole period after a moment before the click.
    EXPECT_GE(dueAfter(gauge, sinceBeforeTheClick), 30 - 1);
    EXPECT_EQ(live.round().Power, -1);

    QTest::mousePress(button, Qt::RightButton);
    EXPECT_EQ(running(gauge), 0) << "launching";
    EXPECT_EQ(running(motion), 80) << "launching";
    QTest::mouseRelease(button, Qt::RightButton);
    EXPECT_EQ(running(gauge), 0) << "flying";
    EXPECT_EQ(running(motion), 80) << "flying";

    // Off the field's right edge: the round ends and everything stands still.
    live.round().JumperX = 6440;
    live.Timer2_Timer();
    ASSERT_EQ(live.round().GameState, GameStateValue::Finished);
    EXPECT_EQ(running(gauge), 0) << "finished";
    EXPECT_EQ(running(motion), 0) << "finished";

    QTest::mouseClick(button, Qt::LeftButton); // RETURN
    ASSERT_EQ(live.round().GameState, GameStateValue::Title);
    EXPECT_EQ(running(gauge), 0) << "back at the title";
    EXPECT_EQ(running(motion), 0) << "back at the title";
}

// While a jump charges, each blink of the jumper falls due together with a gauge tick, wherever in
// the blink's rhythm the player pressed JUMP: the click that starts the gauge starts the blink's
// period afresh too.
TEST(WindowTimers, ABlinkWhileChargingFallsDueWithAGaugeTick) {
    Form1 live(1, Form1::Clock::Live);
    live.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&live));
    const QPoint button = live.mainButton()->geometry().center();
    QTest::mouseClick(live.windowHandle(), Qt::LeftButton, {}, button); // START
    QTest::qWait(40); // JUMP some way into a blink of 150 ms
    QElapsedTimer sinceBeforeTheClick;
    sinceBeforeTheClick.start();
    QTest::mouseClick(live.windowHandle(), Qt::LeftButton, {}, button); // JUMP
    ASSERT_EQ(live.round().GameState, GameStateValue::Charging);
    EXPECT_GE(dueAfter(live.gaugeTimer(), sinceBeforeTheClick), 30 - 1);
    EXPECT_GE(dueAfter(live.motionTimer(), sinceBeforeTheClick), 150 - 1)
        << "the blink kept the period it had before the click";
}

// A blink and a gauge segment that fall due together reach the screen in one repaint of the
// field, as the event loop delivers two timers due at once: both handlers, then the repaints.
TEST(WindowTimers, ABlinkWhileChargingSharesARepaintWithTheGauge) {
    Form1 window(1, Form1::Clock::Manual);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* field = window.findChild<SurfaceView*>();
    ASSERT_NE(field, nullptr);
    RoundPlayer player(window);
    ASSERT_TRUE(player.start() && player.charge(0));
    const auto repaint = [] {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    };
    repaint(); // the click's own
    EventTally paints(QEvent::Paint, field);
    constexpr int Blinks = 3;
    for (int blink = 0; blink < Blinks; ++blink) {
        for (int tick = 0; tick < 4; ++tick) {
            window.Timer1_Timer();
            repaint();
        }
        const QImage before = surfaceImage(window.surface()).copy();
        window.Timer1_Timer();
        window.Timer2_Timer();
        ASSERT_NE(surfaceImage(window.surface()), before);
        repaint();
    }
    EXPECT_EQ(paints.count, 5 * Blinks)
        << "repaints for " << 5 * Blinks << " gauge ticks and " << Blinks << " blinks";
}

// Where the desktop leaves the frame to the program, the window brings its own title bar: the
// title in the middle, one close button, and the whole game below it, untouched.
TEST(WindowTitleBar, ShowsTheTitleAndOnlyACloseButtonAboveTheWholeGame) {
    Form1 window(7, Form1::Clock::Manual);
    window.showTitleBar();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TitleBar* bar = window.titleBar();
    ASSERT_NE(bar, nullptr);
    const int top = bar->height();
    ASSERT_GE(top, 20);

    const QList<QAbstractButton*> buttons = bar->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 1) << "a title bar with more than a close button";
    EXPECT_EQ(buttons[0]->accessibleName(), "Close");
    EXPECT_EQ(buttons[0]->focusPolicy(), Qt::NoFocus);

    // The title's ink lies in the middle, clear of the ends; the button's at the right end.
    const QImage shown = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = shown.devicePixelRatio();
    const QRgb face = shown.pixel(0, 0);
    int inkLeft = shown.width(), inkRight = -1;
    const int buttonLeft = qRound(buttons[0]->x() * ratio);
    for (int y = 0; y < shown.height() - ratio; ++y)
        for (int x = 0; x < buttonLeft; ++x)
            if (qGray(shown.pixel(x, y)) < qGray(face) - 64) {
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
    ASSERT_GT(inkRight, inkLeft) << "no title in the bar";
    EXPECT_NEAR((inkLeft + inkRight) / 2.0, shown.width() / 2.0, 3 * ratio);
    EXPECT_LT(inkRight - inkLeft, shown.width() / 2);

    // Everything of the game stands below the bar, as it stands in a window of its own.
    EXPECT_EQ(window.size(), QSize(446, 277 + top));
    EXPECT_EQ(window.mainButton()->geometry(), QRect(24, 232 + top, 137, 33));
    EXPECT_EQ(window.exitButton()->geometry(), QRect(288, 232 + top, 137, 33));
    EXPECT_EQ(window.levelList()->geometry(), QRect(184, 168 + top, 153, 20));
    const QImage field = window.grab(QRect(0, top, 446, 277)).toImage();
    EXPECT_EQ(
        static_cast<Colour>(field.pixel(QPoint(100, 150) * field.devicePixelRatio()) & 0xFFFFFF),
        window.surface().pixelAt(100, 150));
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      window.mainButton()->geometry().center());
    EXPECT_EQ(window.round().GameState, GameStateValue::Resting);

    // A zoom magnifies the game, not the bar.
    QTest::keyClick(&window, Qt::Key_Plus, Qt::ControlModifier);
    ASSERT_EQ(window.zoom(), 2);
    EXPECT_EQ(bar->height(), top);
    EXPECT_EQ(bar->width(), 892);
    EXPECT_EQ(window.size(), QSize(892, 554 + top));
    EXPECT_EQ(window.mainButton()->geometry(), QRect(48, 464 + top, 274, 66));

    // Its close button closes the window, as EXIT does.
    window.Command1_Click(); // charging: the timers would run
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      buttons[0]->mapTo(&window, buttons[0]->rect().center()));
    EXPECT_FALSE(window.isVisible());
}

// While another window has the keyboard, the bar's title and close button show faded, as the
// frames of an inactive window do on GNOME; back in front, the bar is as it was.
TEST(WindowTitleBar, FadesWhileAnotherWindowIsActive) {
    Form1 window(7, Form1::Clock::Manual);
    window.showTitleBar();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    TitleBar* bar = window.titleBar();
    const QAbstractButton* close = bar->findChild<QAbstractButton*>();
    ASSERT_NE(close, nullptr);
    // The bar as the window shows it, once what is due has been repainted.
    const auto shown = [&] {
        QApplication::sendPostedEvents();
        return window.screen()
            ->grabWindow(window.winId(), 0, 0, bar->width(), bar->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // The darkest grey of the title's part of the bar and of the button's, above the hairline
    // at the bar's foot, with the bar's face.
    struct Ink {
        int title = 255, button = 255, face = 0;
    };
    const auto inkOf = [&](const QImage& image) {
        Ink ink;
        const qreal ratio = image.devicePixelRatio();
        const int buttonLeft = qRound(close->x() * ratio);
        ink.face = qGray(image.pixel(0, 0));
        for (int y = 0; y < image.height() - ratio; ++y)
            for (int x = 0; x < image.width(); ++x) {
                int& darkest = x < buttonLeft ? ink.title : ink.button;
                darkest = std::min(darkest, qGray(image.pixel(x, y)));
            }
        return ink;
    };
    const QImage active = shown();
    const Ink full = inkOf(active);
    ASSERT_LT(full.title, full.face - 64) << "no title to fade";

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_FALSE(window.isActiveWindow());
    const Ink faded = inkOf(shown());
    EXPECT_EQ(faded.face, full.face) << "the bar's face changed";
    // Fainter by at least a third of the way to the face, and still there.
    for (const auto& [name, before, after] :
         {std::tuple("title", full.title, faded.title), {"button", full.button, faded.button}}) {
        SCOPED_TRACE(name);
        EXPECT_GT(after, before + (full.face - before) / 3) << "not faded";
        EXPECT_LT(after, full.face - 16) << "faded away";
    }

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(shown(), active) << "not as it was once active again";
}

TEST(WindowExit, ExitAndTheCloseBoxEndTheGameWithItsTimers) {
    Form1 live(1, Form1::Clock::Live);
    live.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&live));
    QTest::mouseClick(live.exitButton(), Qt::LeftButton); // EXIT shows at the title only
    EXPECT_FALSE(live.isVisible());
    EXPECT_FALSE(live.gaugeTimer().isActive() || live.motionTimer().isActive());

    Form1 closed(2, Form1::Clock::Live);
    closed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&closed));
    closed.Command1_Click();
    closed.Command1_Click(); // charging: both timers run
    ASSERT_TRUE(closed.gaugeTimer().isActive() && closed.motionTimer().isActive());
    EXPECT_TRUE(closed.close());
    EXPECT_FALSE(closed.gaugeTimer().isActive() || closed.motionTimer().isActive());
}

} // namespace
} // namespace zepa
