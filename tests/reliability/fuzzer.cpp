// The event fuzzer's machinery: generating events, playing them on the real window, replaying
// and shrinking a failure.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/reliability/fuzzer.h"

#include "tests/support/qt_input.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace zepa::fuzz {

namespace {

constexpr Qt::MouseButton Buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
constexpr Qt::Key Keys[] = {Qt::Key_Space, Qt::Key_Return};
const char* const ButtonNames[] = {"left", "right", "middle"};
const char* const KeyNames[] = {"Space", "Return"};

} // namespace

const std::vector<QString>& LevelTexts() {
    static const std::vector<QString> texts = [] {
        std::vector<QString> t = {
            "EASY",
            "NORMAL",
            "DIFFICULT",
            "MANIA",
            "",
            "easy",
            "Mania",
            "difficult",
            "nORMAL",
            " EASY",
            "MANIA ",
            QString(1 << 20, QChar('E')),
            QString(1 << 20, QChar(0x05D0)),
            QString::fromUtf8("ＥＡＳＹ"),
            QString::fromUtf8("イージー"),
            QString::fromUtf8("\u05E7\u05DC"),
            QString::fromUtf8("\u202EYSAE"),
            QString::fromUtf8("\u0633\u0647\u0644 EASY"),
            QString::fromUtf8("\t\n\r\x01\x1b\x7f"),
            QString::fromLatin1("EASY\0", 5),
            QString::fromUtf8("🎮🎮"),
            QString(QChar(0xD800)) + "EASY",
            QString::fromUtf8("E\u0301ASY"),
            QString::fromUtf8("MANIA\u200B"),
            "DIFFICULT\n",
        };
        return t;
    }();
    return texts;
}

std::string describe(const Event& e) {
    const auto at = " at " + std::to_string(e.x) + "," + std::to_string(e.y);
    switch (e.act) {
    case Act::Press:
        return std::string("press ") + ButtonNames[e.code] + at;
    case Act::DoublePress:
        return std::string("press at double-click speed ") + ButtonNames[e.code] + at;
    case Act::Release:
        return std::string("release ") + ButtonNames[e.code] + at;
    case Act::Move:
        return "move" + at;
    case Act::Click:
        return std::string("click ") + ButtonNames[e.code] + at;
    case Act::Key:
        return std::string("key ") + KeyNames[e.code];
    case Act::KeyDown:
        return std::string("key down ") + KeyNames[e.code];
    case Act::KeyUp:
        return std::string("key up ") + KeyNames[e.code];
    case Act::Tab:
        return e.code == 0 ? "Tab" : "Shift+Tab";
    case Act::Tick1:
        return "Timer1 tick";
    case Act::Tick2:
        return "Timer2 tick";
    case Act::Text: {
        const QString& text = LevelTexts()[static_cast<std::size_t>(e.code)];
        return "level text #" + std::to_string(e.code) + " (" + std::to_string(text.size()) +
               " chars: \"" + text.left(12).toStdString() + "\")";
    }
    case Act::Hide:
        return "hide the window";
    case Act::Show:
        return "show the window";
    case Act::Zoom:
        return e.code == 0 ? "Ctrl+Plus" : (e.code == 1 ? "Ctrl+Minus" : "Ctrl+0");
    }
    return "?";
}

std::string literal(const Event& e) {
    static const char* const names[] = {"Press", "DoublePress", "Release", "Move", "Click",
                                        "Key",   "KeyDown",     "KeyUp",   "Tab",  "Tick1",
                                        "Tick2", "Text",        "Hide",    "Show", "Zoom"};
    return std::string("{Act::") + names[static_cast<int>(e.act)] + ", " + std::to_string(e.code) +
           ", " + std::to_string(e.x) + ", " + std::to_string(e.y) + "}";
}

std::string listing(const std::vector<Event>& events) {
    std::string out;
    for (std::size_t i = 0; i < events.size(); ++i)
        out += "  " + literal(events[i]) + ", // " + std::to_string(i) + ": " +
               describe(events[i]) + "\n";
    return out;
}

std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

namespace {

// An episode's events from its seed. The generator keeps its own idea of which buttons are held
// and whether the window is hidden, only to make releases and showing likely where they matter;
// the player skips whatever could not happen at that moment.
class Generator {
public:
    explicit Generator(std::uint64_t seed) : random_(seed) {}

    std::vector<Event> episode(std::size_t count) {
        std::vector<Event> events;
        events.reserve(count);
        while (events.size() < count) {
            for (const Event& e : next())
                if (events.size() < count)
                    events.push_back(e);
        }
        return events;
    }

private:
    // Plain modulo rather than a standard distribution, whose numbers differ between standard
    // libraries: a seed must give the same events everywhere.
    int below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }

    int pickButton() {
        const int r = below(100);
        return r < 60 ? 0 : (r < 85 ? 1 : 2);
    }

    // Somewhere on the main button mostly; else the field, the level list, where EXIT stands
    // on the title, the gauge, or outside the window altogether.
    QPoint pickPlace(int onButtonPercent) {
        const int r = below(100);
        if (r < onButtonPercent)
            return {24 + below(137), 232 + below(33)};
        switch (below(6)) {
        case 0:
            return {184 + below(153), 168 + below(20)};
        case 1:
            return {288 + below(137), 232 + below(33)};
        case 2:
            return {189 + below(240), 231 + below(32)};
        case 3:
            return {-40 + below(30), below(300)};
        case 4:
            return {below(446), 277 + below(40)};
        default:
            return {below(446), below(232)};
        }
    }

    std::vector<Event> next() {
        if (hidden_ && chance(25)) {
            hidden_ = false;
            return {{Act::Show, 0, 0, 0}};
        }
        const int r = below(1000);
        if (r < 220) { // motion ticks come in runs, to carry flights to their ends
            std::vector<Event> run(static_cast<std::size_t>(1 + below(chance(30) ? 40 : 4)),
                                   Event{Act::Tick2, 0, 0, 0});
            return run;
        }
        if (r < 380) {
            std::vector<Event> run(static_cast<std::size_t>(1 + below(chance(20) ? 24 : 4)),
                                   Event{Act::Tick1, 0, 0, 0});
            return run;
        }
        if (r < 520) {
            const int button = pickButton();
            const QPoint p = pickPlace(65);
            held_ |= 1 << button;
            lastPressed_ = button;
            lastPlace_ = p;
            return {{Act::Press, button, p.x(), p.y()}};
        }
        if (r < 660) {
            int button = pickButton();
            if (held_ != 0 && chance(85))
                while ((held_ & (1 << button)) == 0)
                    button = (button + 1) % 3;
            held_ &= ~(1 << button);
            const QPoint p = pickPlace(60);
            return {{Act::Release, button, p.x(), p.y()}};
        }
        if (r < 780) {
            const QPoint p = pickPlace(75);
            const int button = pickButton();
            held_ &= ~(1 << button);
            lastPressed_ = button;
            lastPlace_ = p;
            return {{Act::Click, button, p.x(), p.y()}};
        }
        if (r < 820) {
            // Qt makes a double-click of a second press of the same button close to the first;
            // now and then the fast press goes elsewhere instead.
            const bool same = chance(80);
            const int button = same ? lastPressed_ : pickButton();
            const QPoint p = same ? lastPlace_ + QPoint(below(5) - 2, below(5) - 2) : pickPlace(80);
            held_ |= 1 << button;
            lastPressed_ = button;
            lastPlace_ = p;
            return {{Act::DoublePress, button, p.x(), p.y()}};
        }
        if (r < 850) {
            const QPoint p = pickPlace(40);
            return {{Act::Move, 0, p.x(), p.y()}};
        }
        if (r < 900)
            return {{Act::Key, chance(75) ? 0 : 1, 0, 0}};
        if (r < 915)
            return {{Act::KeyDown, 0, 0, 0}};
        if (r < 930)
            return {{Act::KeyUp, 0, 0, 0}};
        if (r < 955)
            return {{Act::Tab, chance(70) ? 0 : 1, 0, 0}};
        if (r < 980) {
            // Megabyte texts are slow to lay out; they come now and then, not every time.
            const int count = static_cast<int>(LevelTexts().size());
            int code = below(count);
            if (LevelTexts()[static_cast<std::size_t>(code)].size() > 100000 && chance(80))
                code = below(4);
            return {{Act::Text, code, 0, 0}};
        }
        if (r < 990) {
            hidden_ = true;
            return {{Act::Hide, 0, 0, 0}};
        }
        return {{Act::Zoom, below(100) < 45 ? 0 : (chance(60) ? 1 : 2), 0, 0}};
    }

    std::mt19937_64 random_;
    int held_ = 0;
    int lastPressed_ = 0;
    QPoint lastPlace_;
    bool hidden_ = false;
};

} // namespace

std::vector<Event> episodeEvents(std::uint64_t seed, std::size_t count) {
    return Generator(seed).episode(count);
}

namespace {

// Where a crash report finds the episode it happened in.
struct CrashContext {
    std::uint64_t runSeed = 0;
    long long episode = -1;
    const std::vector<Event>* events = nullptr;
    std::size_t index = 0;
    bool quiet = false;
    int progressFd = -1; // in a child process of an isolated replay: where each event is announced
};
CrashContext crashContext;

void reportCrash() {
    const CrashContext& c = crashContext;
    if (c.quiet || c.events == nullptr)
        return;
    std::fprintf(stderr,
                 "\nfuzz: crashed in run seed %llu, episode %lld, at event %zu: %s\n"
                 "fuzz: the episode's events up to the crash:\n",
                 static_cast<unsigned long long>(c.runSeed), c.episode, c.index,
                 describe((*c.events)[c.index]).c_str());
    for (std::size_t i = 0; i <= c.index && i < c.events->size(); ++i)
        std::fprintf(stderr, "  %s,\n", literal((*c.events)[i]).c_str());
    std::fprintf(stderr,
                 "fuzz: to shrink it: ZEPA_FUZZ_SEED=%llu ZEPA_FUZZ_EPISODE=%lld "
                 "ZEPA_FUZZ_ISOLATE=1 fuzz_test --gtest_filter=Fuzz.*\n",
                 static_cast<unsigned long long>(c.runSeed), c.episode);
}

extern "C" void onFatalSignal(int signal) {
    reportCrash();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The offscreen platform says so every time the zoom resizes the window; that is no news about
// the game, and it would bury what is.
QtMessageHandler previousMessageHandler = nullptr;
void quietPlatform(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (previousMessageHandler != nullptr)
        previousMessageHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// ZEPA_FUZZ_TRACE=1 prints every event played and the state after it, to follow a replay.
bool trace() {
    static const bool on = std::getenv("ZEPA_FUZZ_TRACE") != nullptr;
    return on;
}

// One window, fresh for each episode, and the pointer and keyboard that a player would use on it.
class Player {
public:
    explicit Player(std::uint64_t gameSeed) : window_(gameSeed, Form1::Clock::Manual) {
        // A new episode starts long after the last press, so that no double-click spans two.
        // Qt takes timestamps as int; a very long run starts the clock again.
        timestamp_ = timestamp_ > 2000000000 - 100000000 ? 1000 : timestamp_ + 10000;
        window_.show();
        window_.activateWindow();
        QCoreApplication::processEvents();
        checker_.emplace(window_);
        window_.mainButton()->installEventFilter(&doubleClicks_);
    }

    Form1& window() { return window_; }

    // Plays one event and checks everything after it; nullopt when all holds.
    std::optional<Violation> play(const Event& e) {
        ++tally_.events;
        const State before = window_.round().GameState;
        const int doubleClicks = doubleClicks_.count;
        const int colour = window_.round().JumperColor;
        allowed_ = {before};
        run(e);
        QCoreApplication::processEvents();
        // A pop-up that opens while buttons are held (a right press on the level list opens
        // its context menu) ends the grab: Qt then gives later presses to whatever lies under
        // the pointer and the releases of buttons held before to no widget at all.
        if (QApplication::activePopupWidget() != nullptr && held_ != 0)
            grab_ = Grab::Unknown;
        // So does hiding the widget that holds it, as a round's start hides the level list.
        if (grab_ == Grab::Elsewhere && (grabWidget_.isNull() || !grabWidget_->isVisible()))
            grab_ = Grab::Unknown;
        const State after = window_.round().GameState;
        if (trace())
            std::printf("fuzz: %-48s %s -> %s, focus on %s\n", describe(e).c_str(),
                        invariants::named(before).c_str(), invariants::named(after).c_str(),
                        window_.focusWidget() != nullptr
                            ? window_.focusWidget()->metaObject()->className()
                            : "nothing");
        countTransition(before, after, doubleClicks_.count != doubleClicks);
        if (e.act == Act::Tick2 && after == before && window_.round().JumperColor != colour)
            ++tally_.blinks;
        if (!allowed_.empty() &&
            std::find(allowed_.begin(), allowed_.end(), after) == allowed_.end())
            return Violation{"transition", describe(e) + " took " + invariants::named(before) +
                                               " to " + invariants::named(after)};
        if (auto broken = checker_->check())
            return broken;
        if (e.act == Act::Show || e.act == Act::Zoom || tally_.events % 256 == 0)
            return checker_->checkShown();
        return std::nullopt;
    }

    // The end of an episode: let go of everything, then EXIT on the title screen or the close
    // box in a round. Either way the window must be gone.
    std::optional<Violation> finish() {
        closePopups();
        if (!window_.isVisible()) {
            window_.show();
            window_.activateWindow();
            QCoreApplication::processEvents();
        }
        for (int b = 0; b < 3; ++b)
            if (held_ & (1 << b))
                mouse(QEvent::MouseButtonRelease, b, QPoint(-20, -20), 30);
        QCoreApplication::processEvents();
        if (auto broken = checker_->check())
            return broken;
        if (auto broken = checker_->checkShown())
            return broken;
        if (window_.exitButton()->isVisible()) {
            const QPoint exit = window_.exitButton()->geometry().center();
            mouse(QEvent::MouseButtonPress, 0, exit / window_.zoom(), 1000);
            mouse(QEvent::MouseButtonRelease, 0, exit / window_.zoom(), 30);
        } else {
            window_.close();
        }
        QCoreApplication::processEvents();
        if (window_.isVisible())
            return Violation{"exit", "the window is still shown after EXIT or the close box"};
        return std::nullopt;
    }

    const Tally& tally() const { return tally_; }

private:
    // Which widget the held mouse buttons belong to: Qt gives every press and release to the
    // widget that took the first press, until all buttons are up again.
    enum class Grab { None, MainButton, Elsewhere, Unknown };

    // The state a click or keyboard activation of the main button leads to, where it leads
    // anywhere.
    static State clicked(State s) {
        switch (s) {
        case State::Title:
            return State::Resting;
        case State::Resting:
            return State::Charging;
        case State::Finished:
            return State::Title;
        default:
            return s;
        }
    }
    static bool activates(State s) { return clicked(s) != s; }

    // The states the round's state machine allows after a release of the main button in state
    // s: the flight starts on any button, and a left release may complete a click.
    static std::vector<State> afterRelease(State s, int code) {
        if (s == State::Launching)
            return {State::Flying};
        if (code == 0 && activates(s))
            return {s, clicked(s)};
        return {s};
    }

    // Plays the event and sets allowed_ to what the state machine allows after it: a press of
    // the main button launches in Charging and does nothing else, its release starts the
    // flight, the keyboard can start, charge and return but never launch, the gauge timer never
    // changes the state and the motion timer only ends a flight. Empty allowed_: no rule here.
    void run(const Event& e) {
        const bool shown = window_.isVisible();
        const bool popup = QApplication::activePopupWidget() != nullptr;
        const State before = window_.round().GameState;
        const QPoint at(e.x, e.y);
        switch (e.act) {
        case Act::Press:
        case Act::DoublePress:
        case Act::Click: {
            if (!shown || (held_ & (1 << e.code)) != 0 || onExit(at)) {
                skip();
                return;
            }
            if (held_ == 0) {
                grab_ =
                    popup ? Grab::Unknown : (onMainButton(at) ? Grab::MainButton : Grab::Elsewhere);
                grabWidget_ = window_.childAt(at * window_.zoom());
                if (grabWidget_.isNull())
                    grabWidget_ = &window_;
            } else if (popup) {
                grab_ = Grab::Unknown;
            }
            const Grab grab = grab_;
            mouse(QEvent::MouseButtonPress, e.code, at,
                  e.act == Act::DoublePress ? 40 : 2 * QTest::mouseDoubleClickInterval);
            const State pressed =
                grab == Grab::MainButton && before == State::Charging ? State::Launching : before;
            allowed_ = {pressed};
            if (e.act == Act::Click) {
                mouse(QEvent::MouseButtonRelease, e.code, at, 30);
                if (grab == Grab::MainButton)
                    allowed_ =
                        onMainButton(at) ? afterRelease(pressed, e.code) : afterRelease(pressed, 1);
                if (held_ == 0)
                    grab_ = Grab::None;
            }
            if (grab == Grab::Unknown)
                allowed_.clear();
            return;
        }
        case Act::Release: {
            if (!shown || (held_ & (1 << e.code)) == 0) {
                skip();
                return;
            }
            const Grab grab = popup ? Grab::Unknown : grab_;
            mouse(QEvent::MouseButtonRelease, e.code, at, 30);
            if (grab == Grab::MainButton)
                allowed_ = afterRelease(before, e.code);
            else if (grab == Grab::Unknown)
                allowed_.clear();
            if (held_ == 0)
                grab_ = Grab::None;
            return;
        }
        case Act::Move:
            if (!shown) {
                skip();
                return;
            }
            mouse(QEvent::MouseMove, 0, at, 10);
            return;
        case Act::Key:
        case Act::KeyDown:
        case Act::KeyUp: {
            QWidget* target = keyTarget();
            if (!shown || target == nullptr || target == window_.exitButton()) {
                skip();
                return;
            }
            const Qt::Key key = Keys[e.code];
            if (e.act == Act::Key)
                QTest::keyClick(target, key);
            else if (e.act == Act::KeyDown)
                QTest::keyPress(target, key);
            else
                QTest::keyRelease(target, key);
            if (e.act != Act::KeyDown && activates(before))
                allowed_ = {before, clicked(before)};
            return;
        }
        case Act::Tab: {
            QWidget* target = keyTarget();
            if (!shown || target == nullptr) {
                skip();
                return;
            }
            QTest::keyClick(target, Qt::Key_Tab, e.code == 0 ? Qt::NoModifier : Qt::ShiftModifier);
            return;
        }
        case Act::Tick1:
            window_.Timer1_Timer();
            return;
        case Act::Tick2:
            window_.Timer2_Timer();
            if (before == State::Flying)
                allowed_ = {State::Flying, State::Resting, State::Finished};
            return;
        case Act::Text:
            ++tally_.texts;
            window_.levelList()->setEditText(LevelTexts()[static_cast<std::size_t>(e.code)]);
            return;
        case Act::Hide:
            if (!shown) {
                skip();
                return;
            }
            ++tally_.hides;
            window_.hide();
            if (held_ != 0)
                grab_ = Grab::Unknown; // whether a hidden widget keeps its grab is the platform's
            return;
        case Act::Show:
            if (shown) {
                skip();
                return;
            }
            window_.show();
            window_.activateWindow(); // as a window manager does for a window that comes back
            return;
        case Act::Zoom: {
            if (!shown) {
                skip();
                return;
            }
            ++tally_.zooms;
            const Qt::Key keys[] = {Qt::Key_Plus, Qt::Key_Minus, Qt::Key_0};
            QTest::keyClick(&window_, keys[e.code], Qt::ControlModifier);
            return;
        }
        }
    }

    void skip() { ++tally_.skipped; }

    void countTransition(State before, State after, bool doubleClick) {
        if (before == after)
            return;
        if (after == State::Resting && before == State::Title)
            ++tally_.rounds;
        const bool launched =
            before == State::Charging && (after == State::Launching || after == State::Flying);
        if (launched)
            ++tally_.launches;
        if (launched && doubleClick)
            ++tally_.doubleClickLaunches;
        if (before == State::Flying && after == State::Resting) {
            ++tally_.landings;
            // The gauge keeps the launch's Power through the flight.
            if (window_.round().Power >= 0)
                ++tally_.landingsOnACharge;
        }
        if (after == State::Finished) {
            if (window_.surface().isLabelVisible(Label3))
                ++tally_.goals;
            else
                ++tally_.falls;
        }
        if (after == State::Title)
            ++tally_.returns;
    }

    // Keys go where the platform would send them: to an open pop-up (the level list's items or
    // a context menu), else to the window's focused control.
    QWidget* keyTarget() {
        if (QWidget* popup = QApplication::activePopupWidget())
            return popup->focusWidget() != nullptr ? popup->focusWidget() : popup;
        return window_.focusWidget();
    }

    bool onMainButton(QPoint at) {
        return window_.mainButton()->geometry().contains(at * window_.zoom());
    }

    // EXIT ends the program, so it is only pressed when an episode ends.
    bool onExit(QPoint at) {
        QPushButton* exit = window_.exitButton();
        return exit->isVisibleTo(&window_) && exit->geometry().contains(at * window_.zoom());
    }

    void mouse(QEvent::Type type, int code, QPoint at, int delay) {
        timestamp_ += delay;
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Buttons[code];
        if (type == QEvent::MouseButtonPress)
            held_ |= 1 << code;
        else if (type == QEvent::MouseButtonRelease)
            held_ &= ~(1 << code);
        Qt::MouseButtons state;
        for (int b = 0; b < 3; ++b)
            if (held_ & (1 << b))
                state |= Buttons[b];
        qt_input::mouseAt(window_.windowHandle(), type, QPointF(at * window_.zoom()), button, state,
                          timestamp_);
    }

    void closePopups() {
        for (int guard = 0; guard < 8; ++guard) {
            QWidget* popup = QApplication::activePopupWidget();
            if (popup == nullptr)
                break;
            popup->close();
            QCoreApplication::processEvents();
        }
    }

    static inline int timestamp_ = 1000;
    Form1 window_;
    std::optional<invariants::Checker> checker_;
    qt_input::DoubleClickSpy doubleClicks_;
    int held_ = 0;
    Grab grab_ = Grab::None;
    QPointer<QWidget> grabWidget_;
    std::vector<State> allowed_;
    Tally tally_;
};

} // namespace

void quietenPlatform() {
    static const bool installed = [] {
        previousMessageHandler = qInstallMessageHandler(quietPlatform);
        return true;
    }();
    static_cast<void>(installed);
}

void installCrashReport() {
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(reportCrash); // the sanitizers handle the signals themselves
#else
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        std::signal(signal, onFatalSignal);
#endif
    std::signal(SIGABRT, onFatalSignal);
}

void reportCrashesAs(std::uint64_t runSeed, long long episode) {
    crashContext.runSeed = runSeed;
    crashContext.episode = episode;
}

std::uint64_t gameSeedOf(std::uint64_t episodeSeed) {
    return mix(episodeSeed ^ 0x5A45504147414D45ULL);
}

// Plays the events on a fresh window up to the first broken invariant.
Outcome replay(std::uint64_t gameSeed, const std::vector<Event>& events) {
    Outcome outcome;
    Player player(gameSeed);
    crashContext.events = &events;
    for (std::size_t i = 0; i < events.size(); ++i) {
        crashContext.index = i;
        if (crashContext.progressFd >= 0) {
            const auto index = static_cast<std::uint32_t>(i);
            if (write(crashContext.progressFd, &index, sizeof index) < 0)
                _exit(3);
        }
        if (auto broken = player.play(events[i])) {
            outcome.violation = broken;
            outcome.at = i;
            outcome.tally = player.tally();
            crashContext.events = nullptr;
            return outcome;
        }
    }
    outcome.at = events.size();
    outcome.state = player.window().round().GameState;
    outcome.platformCount = player.window().round().PlatformCount;
    outcome.violation = player.finish();
    outcome.tally = player.tally();
    crashContext.events = nullptr;
    return outcome;
}

// The same in a child process, so that a crash is an outcome like any other. The child
// announces each event before it plays it; the last one announced is where it died.
Outcome replayIsolated(std::uint64_t gameSeed, const std::vector<Event>& events, bool quiet) {
    int progress[2], result[2];
    if (pipe(progress) != 0 || pipe(result) != 0)
        std::abort();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(progress[0]);
        close(result[0]);
        if (quiet) {
            crashContext.quiet = true;
            if (std::freopen("/dev/null", "w", stderr) == nullptr)
                _exit(3);
        }
        crashContext.progressFd = progress[1];
        const Outcome o = replay(gameSeed, events);
        const std::string text = o.violation ? o.violation->name + "\n" + o.violation->detail : "";
        const auto at = static_cast<std::uint32_t>(o.at);
        const char failed = o.violation ? 1 : 0;
        if (write(result[1], &failed, 1) < 0 || write(result[1], &at, sizeof at) < 0 ||
            write(result[1], text.data(), text.size()) < 0)
            _exit(3);
        _exit(0);
    }
    close(progress[1]);
    close(result[1]);
    std::uint32_t last = 0, index = 0;
    while (read(progress[0], &index, sizeof index) == sizeof index)
        last = index;
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = read(result[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    close(progress[0]);
    close(result[0]);
    int status = 0;
    waitpid(child, &status, 0);

    Outcome outcome;
    if (answer.size() < 1 + sizeof(std::uint32_t) || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        outcome.crashed = true;
        outcome.at = last;
        return outcome;
    }
    std::uint32_t at = 0;
    std::memcpy(&at, answer.data() + 1, sizeof at);
    outcome.at = at;
    if (answer[0] == 1) {
        const std::string text = answer.substr(1 + sizeof at);
        const auto cut = text.find('\n');
        outcome.violation = Violation{text.substr(0, cut), text.substr(cut + 1)};
    }
    return outcome;
}

// Cuts the events down while the same invariant still breaks: first everything after the
// failure, then ever smaller runs of events, down to single ones.
std::vector<Event> shrink(std::uint64_t gameSeed, std::vector<Event> events, const Outcome& first,
                          bool isolated, int& replays) {
    const std::string name = first.name();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    const auto stillFails = [&](std::vector<Event>& candidate) {
        ++replays;
        const Outcome o =
            isolated ? replayIsolated(gameSeed, candidate, true) : replay(gameSeed, candidate);
        if (!o.failed() || o.name() != name)
            return false;
        if (o.at + 1 < candidate.size())
            candidate.resize(o.at + 1);
        return true;
    };
    if (first.at + 1 < events.size())
        events.resize(first.at + 1);
    for (bool progress = true; progress && std::chrono::steady_clock::now() < deadline;) {
        progress = false;
        for (std::size_t chunk = std::max<std::size_t>(events.size() / 2, 1); chunk >= 1;
             chunk /= 2) {
            for (std::size_t start = 0; start < events.size();) {
                if (std::chrono::steady_clock::now() > deadline)
                    break;
                std::vector<Event> candidate(events.begin(),
                                             events.begin() + static_cast<long>(start));
                if (start + chunk < events.size())
                    candidate.insert(candidate.end(),
                                     events.begin() + static_cast<long>(start + chunk),
                                     events.end());
                if (!candidate.empty() && stillFails(candidate)) {
                    events = std::move(candidate);
                    progress = true;
                } else {
                    start += chunk;
                }
            }
            if (chunk == 1)
                break;
        }
    }
    return events;
}

} // namespace zepa::fuzz
