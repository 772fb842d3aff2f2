// The base of the desktops whose compositor runs in a window on a private Xvfb, which gives it a
// pointer, keys and pictures: weston, GNOME's mutter and KDE's KWin.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/e2e/seen.h"
#include "tests/e2e/x11_desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace zepa::e2e {

// How long a compositor may take to come up on a busy machine.
constexpr int StartWait = 20000;

inline bool writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(text) == text.size();
}

// A window whose whole surface the compositor knows, the game's own title bar and all. The game's
// area is its lower part, as wide as the surface and in the game's proportions; the bar above it
// is the window's frame.
inline std::optional<Desktop::Window> windowOf(const QRect& frame, const QString& title,
                                               qint64 pid) {
    const int height = frame.width() * S::Height / S::Width;
    if (frame.width() < S::Width || frame.height() < height)
        return std::nullopt;
    const QRect place(frame.left(), frame.bottom() - height + 1, frame.width(), height);
    // The compositor names no window by a number of its own; the process's serves.
    return Desktop::Window{place, frame, title, quint64(pid)};
}

// Moves a window as a player moves it: by dragging its title bar, and again from where it
// ended if it did not end there.
inline bool dragTitleBar(Desktop& desktop, Desktop::Window window, QPoint topLeft) {
    // The game answers the press by asking the compositor to move the window; pointer motion
    // before the compositor has begun the move is lost to it, or makes it take a later place for
    // the start of the drag. It takes longer on a busy machine: the pause grows with each try.
    for (int pause = 300; pause <= 2400; pause *= 2) {
        // A quarter of the way along, clear of the buttons at either end and of the title.
        const QPoint grip(window.frame.left() + window.frame.width() / 4,
                          (window.frame.top() + window.place.top()) / 2);
        if (!desktop.movePointer(grip) || !desktop.press(Button::Left))
            return false;
        QThread::msleep(pause);
        const QPoint to = grip + topLeft - window.frame.topLeft();
        const bool moved = desktop.movePointer((grip + to) / 2) && desktop.movePointer(to);
        if (!desktop.release(Button::Left) || !moved)
            return false;
        std::optional<Desktop::Window> now;
        if (waitUntil(
                [&] {
                    now = desktop.findWindow(qint64(window.id));
                    return now && now->frame.topLeft() == topLeft;
                },
                LongWait / 3))
            return true;
        if (now)
            window = *now;
    }
    return false;
}

// A compositor in an X window that fills a private X server. The X screen is one column wider
// than that window, and the pointer waits in that column while the compositor starts: weston
// follows the X pointer by its motion from where it last entered the window, so the pointer
// must enter the window in its sight.
class NestedDesktop : public X11Desktop {
public:
    NestedDesktop(Kind kind, const Options& options)
        : X11Desktop(kind, widened(options)), screen_(QPoint(0, 0), options.resolution),
          scale_(std::max(1, int(options.scale))),
          fractional_(options.scale != std::floor(options.scale)) {
        if (problem_.isEmpty())
            X11Desktop::movePointer(QPoint(screen_.width(), 0));
    }

    // The compositor first, then the session bus it may have.
    ~NestedDesktop() override {
        stop(compositor_, StartWait);
        stop(bus_, StartWait);
    }

    QProcessEnvironment environment() const override {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        variables.insert(QStringLiteral("WAYLAND_DISPLAY"), socket());
        variables.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        // Nothing may fall back to the X server under the compositor.
        variables.remove(QStringLiteral("DISPLAY"));
        return variables;
    }

    QRect screen() const override { return screen_; }

    // Keys go to the window that holds the compositor's keyboard focus: the game's, once it
    // shows.
    bool type(const Window& /*window*/, const QString& keys) override {
        return run("xdotool", QStringList{"key"} + keys.split(' ', Qt::SkipEmptyParts)).has_value();
    }

    bool moveWindow(const Window& window, QPoint topLeft) override {
        return dragTitleBar(*this, window, topLeft);
    }

    bool programsPlaceWindows() const override { return false; }

    QString fractionalScalesMissing() const override {
        return fractional_ ? QStringLiteral("the compositor is started at whole scales only")
                           : QString();
    }

    std::vector<Closing> closings() const override {
        return {{"a click on the close button of the game's own title bar", clickCloseButton}};
    }

    // The program of a window that stood on the screen has ended: it has gone once the screen
    // shows the empty desktop again.
    bool showsAnEndedWindow() const override {
        const QImage now = grab(screen_);
        return now.size() != empty_.size() || !changedArea(now, empty_).isEmpty();
    }

    // Where the rightmost ink of the bar above the window's place lies: its close button, as a
    // player finds it.
    static std::optional<QRect> closeButtonOf(const Desktop& desktop, const Window& window) {
        const QRect bar = barOf(window);
        const std::vector<QRect> ink = inkGroups(desktop.grab(bar));
        if (ink.empty())
            return std::nullopt;
        return ink.back().translated(bar.topLeft());
    }

    // A click on the close button of the game's own title bar. The press goes out once the
    // button shows that the pointer is on it: a round face around its cross, in other colours
    // than the bar's, which the rows right above the cross show. The window under the pointer
    // then takes its input. The pointer's picture hangs below and right of where it points and
    // never reaches there.
    static bool clickCloseButton(Desktop& desktop, const Window& window) {
        const std::optional<QRect> cross = closeButtonOf(desktop, window);
        if (!cross)
            return false;
        const QRect bar = barOf(window);
        const QRgb face = desktop.grab(QRect(bar.left() + 2, bar.center().y(), 1, 1)).pixel(0, 0);
        const QRect above = QRect(cross->left(), cross->top() - 2, cross->width(), 2) & bar;
        const auto lit = [&] {
            const QImage now = desktop.grab(above);
            for (int y = 0; y < now.height(); ++y)
                for (int x = 0; x < now.width(); ++x)
                    if (now.pixel(x, y) != face)
                        return true;
            return false;
        };
        return desktop.movePointer(cross->center()) && waitUntil(lit, LongWait) &&
               desktop.press(Button::Left) && desktop.release(Button::Left);
    }

protected:
    // The bar above the window's place.
    static QRect barOf(const Window& window) {
        return QRect(window.frame.topLeft(), QPoint(window.frame.right(), window.place.top() - 1));
    }

    static Options widened(Options options) {
        options.resolution.rwidth() += 1;
        return options;
    }

    // What the compositor itself needs: the X server it shows on and the runtime folder it puts
    // its socket in.
    QProcessEnvironment compositorEnvironment() const {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert(QStringLiteral("DISPLAY"), display_name_);
        variables.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        variables.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return variables;
    }

    QString socket() const { return runtime_.filePath(QStringLiteral("wayland-zepa")); }

    // Starts the compositor; ready once the condition holds.
    void start(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& variables, const std::function<bool()>& ready) {
        compositor_.setProcessEnvironment(variables);
        compositor_.setProcessChannelMode(QProcess::MergedChannels);
        compositor_.setStandardOutputFile(folder_.filePath(QStringLiteral("compositor.log")));
        compositor_.start(program, arguments);
        if (compositor_.waitForStarted(StartWait) &&
            waitUntil([&] { return ended(compositor_) || ready(); }, StartWait) &&
            !ended(compositor_))
            return;
        QFile log(folder_.filePath(QStringLiteral("compositor.log")));
        const QByteArray said =
            log.open(QIODevice::ReadOnly) ? log.readAll().right(2000) : QByteArray();
        // A compositor that is missing or ends at once says so, rather than looking slow.
        const QString what =
            compositor_.error() == QProcess::FailedToStart ? QStringLiteral("could not be started")
            : ended(compositor_)
                ? QStringLiteral("ended with status %1").arg(compositor_.exitCode())
                : QStringLiteral("did not come up within %1 s").arg(StartWait / 1000);
        problem_ = QStringLiteral("%1 %2: %3").arg(program, what, QString::fromLocal8Bit(said));
    }

    // Takes the picture of the empty desktop once it stays as it is, or says that it did not.
    void awaitEmptyDesktop() {
        if (!waitUntil(
                [&] {
                    const bool settled = emptyDesktopSettled();
                    QThread::msleep(200);
                    return settled;
                },
                StartWait))
            problem_ = QStringLiteral("the empty desktop did not settle within %1 s")
                           .arg(StartWait / 1000);
    }

    // Takes a picture of the empty desktop; true if it is the same as the last one.
    bool emptyDesktopSettled() {
        const QImage now = grab(screen_);
        const bool settled =
            !now.isNull() && now.size() == empty_.size() && changedArea(now, empty_).isEmpty();
        empty_ = now;
        return settled;
    }

    // A compositor may dither its background anew whenever it repaints it (mutter does): a
    // colour has changed where it moved by more than a few steps.
    static bool changed(QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) > 8 || std::abs(qGreen(a) - qGreen(b)) > 8 ||
               std::abs(qBlue(a) - qBlue(b)) > 8;
    }

    // The box around the rows and columns where many pixels changed; a pointer's picture, where
    // it stands or stood, changes too few to count.
    static QRect changedArea(const QImage& now, const QImage& before) {
        constexpr int Many = 64;
        std::vector<int> rows(std::size_t(now.height())), columns(std::size_t(now.width()));
        for (int y = 0; y < now.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(now.constScanLine(y));
            const auto* old = reinterpret_cast<const QRgb*>(before.constScanLine(y));
            for (int x = 0; x < now.width(); ++x)
                if (changed(row[x], old[x])) {
                    ++rows[std::size_t(y)];
                    ++columns[std::size_t(x)];
                }
        }
        const auto span = [](const std::vector<int>& counts) {
            const auto many = [](int n) { return n >= Many; };
            const auto first = std::find_if(counts.begin(), counts.end(), many);
            const auto last = std::find_if(counts.rbegin(), counts.rend(), many);
            return first == counts.end()
                       ? std::pair{0, -1}
                       : std::pair{int(first - counts.begin()), int(counts.rend() - last) - 1};
        };
        const auto [top, bottom] = span(rows);
        const auto [left, right] = span(columns);
        return bottom < top || right < left ? QRect()
                                            : QRect(QPoint(left, top), QPoint(right, bottom));
    }

    QRect screen_;
    int scale_;
    bool fractional_;
    // What the screen shows with no window on it.
    QImage empty_;
    // Starts a D-Bus session bus of the desktop's own, as a desktop session has one, and gives
    // its address; empty, with the problem told, if it did not come.
    QString startBus() {
        const QString socket = runtime_.filePath(QStringLiteral("bus"));
        if (startSessionBus(bus_, socket, StartWait))
            return "unix:path=" + socket;
        problem_ = QStringLiteral("dbus-daemon did not start a session bus");
        return {};
    }

    QTemporaryDir runtime_;
    QProcess compositor_;
    QProcess bus_;
};

} // namespace zepa::e2e
