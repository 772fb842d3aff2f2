// One way to drive the real game on any display server: a desktop brings its server up, and the
// game is started, seen, clicked, typed at and closed through it as a player would.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/palette.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zepa::e2e {

// How long a test waits for something it expects to see: generous, for a busy 2-core machine.
constexpr int LongWait = 15000;

// Runs a helper program to its end; its standard output, or nothing if it failed or hung.
std::optional<QByteArray> run(const QString& program, const QStringList& arguments);

// Asks the condition again and again, for at most the given time. True once it held.
bool waitUntil(const std::function<bool()>& condition, int milliseconds);

// Whether the process has ended, noticed without an event loop (which the tests do not run).
bool ended(QProcess& process);

// Asks the process to end, and ends it if it has not within the given time.
void stop(QProcess& process, int milliseconds);

// Starts a D-Bus session bus of the test's own on the given socket, as a desktop session has one;
// true once it takes connections there, within the given time.
bool startSessionBus(QProcess& bus, const QString& socket, int milliseconds);

enum class Button { Left, Right };

// A display server of the test's own, with the tools that play on it.
class Desktop {
public:
    // The desktops of desktops.cpp's table, where each is described.
    enum class Kind { Xvfb, Openbox, Sway, Weston, Mutter, KWin };
    struct Options {
        QSize resolution{1024, 768};
        // Device pixels to a logical one: the output's scale where the server has one, Qt's
        // scale factor where it has not.
        double scale = 1;
    };
    // Brings the server up; problem() says why it did not come.
    static std::unique_ptr<Desktop> start(Kind kind, const Options& options);
    static std::string name(Kind kind);

    virtual ~Desktop() = default;
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    const QString& problem() const { return problem_; }
    Kind kind() const { return kind_; }

    // What a program needs in its environment to show on this desktop.
    virtual QProcessEnvironment environment() const = 0;
    // The screen, in the coordinates the pointer moves in.
    virtual QRect screen() const = 0;

    // A window as the server holds it. Its place is in the pointer's coordinates; its pictures
    // come in device pixels.
    struct Window {
        QRect place;
        QRect frame; // the place and what the server draws around it
        QString title;
        quint64 id = 0;
    };
    // The viewable window of a process, if it shows one yet that takes the pointer where it
    // shows.
    virtual std::optional<Window> findWindow(qint64 pid) const = 0;
    // Whether the screen still shows a window whose program has ended: a compositor may fade a
    // closed window out, and until it has gone its last picture could be taken for the next
    // program's. An X server or sway drops a window's picture with the window.
    virtual bool showsAnEndedWindow() const { return false; }
    // What the screen shows over a place, in device pixels.
    virtual QImage grab(const QRect& place) const = 0;

    virtual bool movePointer(QPoint to) = 0;
    virtual bool press(Button button) = 0;
    virtual bool release(Button button) = 0;
    // Two left clicks where the pointer stands, as fast as the tools give them.
    virtual bool doubleClick() = 0;
    // Keys to the window, such as "ctrl+plus" or several apart by blanks ("ctrl+plus space").
    virtual bool type(const Window& window, const QString& keys) = 0;
    // Moves the window's frame to a place on the screen.
    virtual bool moveWindow(const Window& window, QPoint topLeft) = 0;
    // Whether a program may place its own window: X11 lets it, Wayland leaves it to the
    // compositor.
    virtual bool programsPlaceWindows() const = 0;
    // Why programs are told a screen size other than the one they are shown on; empty where
    // they are told the truth.
    virtual QString screenSizeMisreported() const { return {}; }
    // What the desktop's own tools make a program write to its standard error, line by line.
    virtual QStringList toolNoise() const { return {}; }
    // Whether the server tells a window's place and size where it reaches past the screen.
    virtual bool seesPastTheScreen() const { return true; }
    // Whether the server tells a window's title.
    virtual bool readsTitles() const { return true; }
    // Whether it tells the title without the blanks at its ends, as the frame shows it.
    virtual bool trimsTitles() const { return false; }
    // Why a program cannot draw at a fractional scale here, so that the screen shows exactly
    // what it drew; empty where it can.
    virtual QString fractionalScalesMissing() const { return {}; }

    // The ways this desktop offers a player to close a window other than the game's own EXIT,
    // each with a name for failure messages.
    struct Closing {
        std::string how;
        std::function<bool(Desktop&, const Window&)> close;
    };
    virtual std::vector<Closing> closings() const = 0;

protected:
    // Looks for the programs the desktop needs (desktops.cpp); problem() names one missing.
    explicit Desktop(Kind kind);

    QString problem_;

private:
    Kind kind_;
};

// How GoogleTest names a desktop in its messages and in the names of the tests it runs on.
inline void PrintTo(Desktop::Kind kind, std::ostream* out) {
    *out << Desktop::name(kind);
}
inline std::string testNameOf(const ::testing::TestParamInfo<Desktop::Kind>& info) {
    return Desktop::name(info.param);
}

// A screenshot of the game's client area in device pixels. Each surface pixel is a square block
// of `factor` device pixels a side: the zoom times the display's scale.
struct Shot {
    QImage image;
    int factor = 0;

    Shot() = default;
    explicit Shot(QImage picture);
    bool valid() const { return factor > 0; }

    // The colour of a surface pixel, read at its block's top-left device pixel.
    Colour at(int column, int row) const;
    Colour atUnits(int x, int y) const;
    // Whether every device pixel of the surface pixel's block has the given colour.
    bool blockIs(int column, int row, Colour colour) const;
    // How many surface pixels of the area, outside the skipped rectangles, satisfy the test,
    // each as one block of one colour.
    int count(const QRect& area, const std::function<bool(Colour)>& test,
              std::initializer_list<QRect> skip = {}) const;
    int count(const QRect& area, Colour colour) const;
    // How many surface pixels outside the skipped rectangles differ from the reference picture
    // anywhere in their block: a reference of the surface's size gives each block one colour, one
    // of the shot's own size gives every device pixel its own.
    int mismatches(const QImage& reference, std::initializer_list<QRect> skip = {},
                   const QRect& area = QRect()) const;
};

// Keeps a picture where a developer can look at it, when ZEPA_SCREENSHOT_DIR names a folder.
void save(const Shot& shot, const QString& name);

// The real game as a separate process on a desktop, seen and played from outside.
class Game {
public:
    // Extra variables for the game's environment, such as "QT_SCALE_FACTOR=2".
    explicit Game(Desktop& desktop, const QStringList& environment = {});
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    bool found() const { return window_.has_value(); }
    // Why no window was found: a game that did not start or ended, or no window in time.
    const QString& problem() const { return problem_; }

    // Reads the window's place and title again; false while it shows none.
    bool refresh();
    const Desktop::Window& window() const { return *window_; }
    QRect place() const { return window_ ? window_->place : QRect(); }
    QRect frame() const { return window_ ? window_->frame : QRect(); }
    // Reads the place until the condition holds, for at most the given time.
    bool waitForPlace(const std::function<bool(const QRect&)>& condition,
                      int milliseconds = LongWait);

    // The window's client area now, read where the window stands now.
    Shot shot();
    // Takes screenshots until one satisfies the condition, for at most the given time.
    Shot waitFor(const std::function<bool(const Shot&)>& condition, int milliseconds = LongWait);

    // Where a surface pixel of the window lies on the screen, whatever the zoom.
    QPoint onScreen(QPoint surfacePixel) const;
    bool moveTo(QPoint surfacePixel);
    bool click(QPoint surfacePixel, Button button = Button::Left);
    // Moves the pointer off the window: nothing in it then shows a hover, and a pointer the
    // server paints into its pictures stays out of them.
    bool park();
    bool type(const QString& keys);

    // Waits for the program to end; its exit status, or nothing if it still runs or crashed.
    std::optional<int> waitForExit(int milliseconds = LongWait);
    // What the game wrote to its standard error so far.
    QString errorOutput() const;
    qint64 pid() const { return process_.processId(); }
    // The files mapped into the game's memory (/proc/PID/maps).
    QStringList mappedFiles() const;

    Desktop& desktop() { return desktop_; }
    const Desktop& desktop() const { return desktop_; }

private:
    Desktop& desktop_;
    QTemporaryDir folder_;
    QProcess process_;
    std::optional<Desktop::Window> window_;
    QString problem_;
};

// A check that names why the game's window is not there.
::testing::AssertionResult isUp(const Game& game);
// A check that the game has written nothing to its standard error, but what the desktop's own
// tools make it write.
::testing::AssertionResult wroteNothing(const Game& game);
// A check that the game ends within 15 s, of itself and with status 0.
::testing::AssertionResult endsWithStatus0(Game& game);

} // namespace zepa::e2e
