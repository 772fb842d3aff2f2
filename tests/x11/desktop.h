// The X11 desktop the end-to-end tests play on: the X server's view of windows, a window
// manager of the test's own, and the game as a separate process.
#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <functional>
#include <optional>
#include <vector>

namespace zepa::x11 {

// Runs a helper program such as xdotool and returns what it printed.
QString run(const QString& program, const QStringList& arguments);

// The helper programs of the list that are not installed, each with the package that has it;
// empty when all are there.
QString missingTools(const QStringList& programs);

// Asks the condition again and again, for at most the given time, while the test process goes
// on handling its own Qt events (a window it shows must paint). True once the condition held.
bool waitUntil(const std::function<bool()>& condition, int milliseconds);

// What the X server and the window manager hold about windows, read over a connection of its own.
class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // The whole screen, in device pixels.
    QRect screen() const;
    // A window's client area: where it is on the screen and how large.
    QRect geometry(xcb_window_t window) const;
    // The client area and the frame the window manager draws around it (_NET_FRAME_EXTENTS);
    // without a window manager, the client area alone.
    QRect frameGeometry(xcb_window_t window) const;
    // The same around a client area already read.
    QRect frameAround(xcb_window_t window, QRect client) const;
    // The names of the atoms a property holds, such as _NET_WM_STATE.
    QStringList atomNames(xcb_window_t window, const char* property) const;
    // WM_NORMAL_HINTS: the least and the largest size the window allows, where it sets them.
    struct SizeLimits {
        std::optional<QSize> minimum;
        std::optional<QSize> maximum;
    };
    SizeLimits sizeLimits(xcb_window_t window) const;
    // The name of the EWMH window manager that runs, or an empty string when none does.
    QString windowManager() const;
    // The buttons the window manager draws in the window's title bar: its small square windows
    // above the client area, from left to right.
    std::vector<QRect> titleBarButtons(xcb_window_t window) const;

private:
    xcb_atom_t atom(const char* name) const;
    std::vector<quint32> values(xcb_window_t window, const char* property, xcb_atom_t type) const;
    std::optional<QRect> placeOnScreen(xcb_window_t window) const;
    xcb_window_t topLevel(xcb_window_t window) const;

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};

// openbox with Debian's default configuration, running on the test's X server until destroyed.
class Openbox {
public:
    Openbox();
    ~Openbox();
    Openbox(const Openbox&) = delete;
    Openbox& operator=(const Openbox&) = delete;

    // Why it does not run; empty once it manages the screen.
    const QString& problem() const { return problem_; }

private:
    QProcess process_;
    QTemporaryDir folder_;
    QString problem_;
};

// The game as a separate process, seen from outside as a player sees it. Its window is found by
// its title; a game that could not start or that ended early is reported as such.
class RunningGame {
public:
    // Extra variables for the game's environment, such as "QT_SCALE_FACTOR=2".
    explicit RunningGame(const QStringList& environment = {});
    ~RunningGame();
    RunningGame(const RunningGame&) = delete;
    RunningGame& operator=(const RunningGame&) = delete;

    bool found() const { return window_ != 0; }
    // Why no window was found: a missing tool, a game that did not start or ended, or no window.
    const QString& problem() const { return problem_; }
    // The window's id as xdotool and wmctrl take it.
    QString windowId() const { return QString::number(window_); }
    xcb_window_t window() const { return window_; }
    const XServer& x() const { return x_; }

    // Where the client area and the frame around it are, and how large, as the X server and the
    // window manager have them now; the test's pictures are taken where this last found them.
    void readGeometry();
    QRect geometry() const { return geometry_; }
    QRect frame() const { return frame_; }
    QSize size() const { return geometry_.size(); }
    // Reads the geometry until the condition holds, for at most the given time.
    bool waitForGeometry(const std::function<bool()>& condition, int milliseconds = 10000);

    // The client area as it shows on the screen now.
    QImage screenshot() const;
    // Takes screenshots until one satisfies the condition, for at most the given time.
    QImage waitFor(const std::function<bool(const QImage&)>& condition,
                   int milliseconds = 5000) const;

    // A left click at a point of the client area.
    void clickAt(QPoint p) const;
    // Moves the pointer to a corner of the screen outside the window, so that nothing in the
    // window shows a hover.
    void parkPointer() const;
    // Keys, such as "ctrl+plus" or several apart by blanks, to the window, made active first.
    void key(const QString& keys) const;

    // Waits for the program to end; false if it still runs after the given time.
    bool waitForExit(int milliseconds);
    QProcess& process() { return game_; }
    // What the game wrote to its standard error so far.
    QString errorOutput() const;

private:
    void start(const QStringList& environment);

    XServer x_;
    QTemporaryDir folder_;
    QProcess game_;
    xcb_window_t window_ = 0;
    QString problem_;
    QRect geometry_;
    QRect frame_;
};

} // namespace zepa::x11
