// The desktops whose compositor leaves window frames to the program, as GNOME's does: GNOME's own
// mutter, or weston, each of the test's own and shown in a window on a private Xvfb, which gives
// it a pointer, keys and pictures.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/nested_desktop.h"
#include "tests/e2e/desktops.h"

#include <QRegularExpression>
#include <QStandardPaths>

#include <cstdlib>
#include <utility>

namespace zepa::e2e {

namespace {

// weston with its desktop shell as plain as it makes it: no panel (its clock would change the
// pictures), one colour behind the windows, no animations, no screen lock. It tells where the
// window is in its scene graph (weston-debug, which --debug allows).
class WestonDesktop : public NestedDesktop {
public:
    explicit WestonDesktop(const Options& options) : NestedDesktop(Kind::Weston, options) {
        if (!problem_.isEmpty())
            return;
        const QString configuration = folder_.filePath(QStringLiteral("weston.ini"));
        if (!writeFile(configuration, "[core]\nidle-time=0\n"
                                      "[shell]\npanel-position=none\n"
                                      "background-color=0xff204060\nanimation=none\n"
                                      "startup-animation=none\nclose-animation=none\n"
                                      "focus-animation=none\nlocking=false\n")) {
            problem_ = QStringLiteral("cannot write ") + configuration;
            return;
        }
        // weston 10 (Debian 12) knows only --use-pixman; later ones take --renderer.
        QProcess help;
        help.setProcessChannelMode(QProcess::MergedChannels);
        help.start(QStringLiteral("weston"), {"--help"});
        help.waitForFinished(StartWait);
        const bool renderers = help.readAll().contains("--renderer");
        // Its window is the whole X screen but the pointer's column: the output in logical
        // pixels, times the scale. Its desktop is ready once the shell has put up the
        // background; input that comes before may go nowhere.
        start(QStringLiteral("weston"),
              {"--config=" + configuration, "--backend=x11-backend.so",
               renderers ? "--renderer=pixman" : "--use-pixman",
               QStringLiteral("--width=%1").arg(screen_.width() / scale_),
               QStringLiteral("--height=%1").arg(screen_.height() / scale_),
               QStringLiteral("--scale=%1").arg(scale_), "--socket=wayland-zepa", "--debug"},
              compositorEnvironment(),
              [&] { return sceneGraph().contains("background for output"); });
        if (problem_.isEmpty())
            awaitEmptyDesktop();
    }

    std::optional<Window> findWindow(qint64 pid) const override {
        // View 0 (role xdg_toplevel, PID 21709, ..., top-level window 'ZEPA GAME ' of ...):
        //     position: (537, 330) -> (983, 639)
        static const QRegularExpression view(QStringLiteral(
            R"(role xdg_toplevel, PID (\d+),[^\n]*?top-level window '([^\n]*)' )"
            R"(of [^\n]*\n\s*position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\))"));
        for (const QRegularExpressionMatch& m : view.globalMatch(QString::fromUtf8(sceneGraph()))) {
            if (m.captured(1).toLongLong() != pid)
                continue;
            const QPoint from(m.captured(3).toInt(), m.captured(4).toInt());
            const QPoint to(m.captured(5).toInt(), m.captured(6).toInt());
            return windowOf(QRect(from * scale_, to * scale_ - QPoint(1, 1)), m.captured(2), pid);
        }
        return std::nullopt;
    }

private:
    // What weston shows, as its scene graph: outputs, layers and views with their places.
    QByteArray sceneGraph() const {
        QProcess dump;
        dump.setStandardErrorFile(QProcess::nullDevice());
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert(QStringLiteral("WAYLAND_DISPLAY"), socket());
        dump.setProcessEnvironment(variables);
        dump.start(QStringLiteral("weston-debug"), {"scene-graph"});
        if (!dump.waitForFinished(LongWait) || dump.exitStatus() != QProcess::NormalExit)
            return {};
        return dump.readAllStandardOutput();
    }
};

// GNOME's own compositor, nested (mutter --nested, without gnome-shell, which needs logind and
// a system bus), on a session bus of its own, with GNOME's animations off and its settings read
// from a file of the test's own. The bus is started and stopped here rather than through
// dbus-run-session, whose bus outlives it when it is stopped. mutter tells no one where a window
// is without gnome-shell, so the window is found as a player finds it: what differs from the
// empty desktop, the pointer aside. It names no window either.
class MutterDesktop : public NestedDesktop {
public:
    explicit MutterDesktop(const Options& options) : NestedDesktop(Kind::Mutter, options) {
        if (!problem_.isEmpty())
            return;
        const QString settings = folder_.filePath(QStringLiteral("config"));
        writeFile(settings + "/glib-2.0/settings/keyfile",
                  "[org/gnome/desktop/interface]\nenable-animations=false\n");
        const QString bus = startBus();
        if (bus.isEmpty())
            return;
        QProcessEnvironment variables = compositorEnvironment();
        variables.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
        variables.insert(QStringLiteral("XDG_CONFIG_HOME"), settings);
        variables.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
        variables.insert(QStringLiteral("MUTTER_DEBUG_DUMMY_MODE_SPECS"),
                         QStringLiteral("%1x%2").arg(screen_.width()).arg(screen_.height()));
        variables.insert(QStringLiteral("MUTTER_DEBUG_DUMMY_MONITOR_SCALES"),
                         QString::number(scale_));
        // Ready once it takes connections and has drawn its desktop, a picture of more than one
        // colour that stays as it is: the empty desktop.
        start(QStringLiteral("mutter"),
              {"--nested", "--wayland", "--no-x11", "--wayland-display=wayland-zepa"}, variables,
              [&] {
                  if (!QFile::exists(socket()))
                      return false;
                  const bool settled = emptyDesktopSettled();
                  QThread::msleep(200);
                  return settled && changed(empty_.pixel(0, empty_.height() - 1),
                                            empty_.pixel(empty_.width() / 2, empty_.height() / 2));
              });
    }

    std::optional<Window> findWindow(qint64 pid) const override {
        const QImage now = grab(screen_);
        if (now.size() != empty_.size())
            return std::nullopt;
        const QRect area = changedArea(now, empty_);
        // One game runs on it at a time, and each waits until its window has left the screen
        // (showsAnEndedWindow): what shows after the empty desktop, while a game runs, is that
        // game's window. Until the screen has been empty, what shows is a window that is still
        // leaving.
        if (area.isEmpty()) {
            owner_ = pid;
            growing_ = QRect();
            return std::nullopt;
        }
        if (owner_ != pid)
            return std::nullopt;
        // mutter grows a new window from half its size, and the pointer reaches it only where
        // it shows: it counts once it has stopped growing, the same in two pictures in a row.
        if (std::exchange(growing_, area) != area)
            return std::nullopt;
        return windowOf(area, QString(), pid);
    }

    bool readsTitles() const override { return false; }
    bool seesPastTheScreen() const override { return false; }

    // Nested, mutter draws scale 2 only in its physical layout, GNOME's default, and there it
    // tells programs the screen's size in device pixels (xdg-output's logical size), so that
    // they take the screen for twice its size. In its logical layout, nested, it draws a
    // quarter of the screen and nothing right.
    QString screenSizeMisreported() const override {
        return scale_ == 1 ? QString()
                           : QStringLiteral("nested mutter at scale 2 tells programs the "
                                            "screen's size in device pixels");
    }

private:
    // The game whose window shows, or the one that asked last while the screen was empty.
    mutable qint64 owner_ = 0;
    // The window's place in the last picture, while it may still grow.
    mutable QRect growing_;
};

} // namespace

std::unique_ptr<Desktop> startWeston(const Desktop::Options& options) {
    return std::make_unique<WestonDesktop>(options);
}

std::unique_ptr<Desktop> startMutter(const Desktop::Options& options) {
    // GNOME 49 took mutter's nested mode away; from then on GNOME is tested as it runs without a
    // display of its own, headless, and as GNOME Shell.
    QProcess help;
    help.setProcessChannelMode(QProcess::MergedChannels);
    help.start(QStringLiteral("mutter"), {"--help"});
    const bool nests = help.waitForFinished(StartWait) && help.readAll().contains("--nested");
    if (!nests && !QStandardPaths::findExecutable(QStringLiteral("gnome-shell")).isEmpty())
        return startGnomeShell(options);
    return std::make_unique<MutterDesktop>(options);
}

} // namespace zepa::e2e
