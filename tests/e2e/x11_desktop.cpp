// A private X server for each test, bare or with openbox as a player's desktop has it.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/x11_desktop.h"

#include "tests/e2e/desktops.h"

#include <QFile>

namespace zepa::e2e {

namespace {

// How long a server or a window manager may take to come up on a busy machine.
constexpr int StartWait = 20000;

QString buttonNumber(Button button) {
    return button == Button::Left ? QStringLiteral("1") : QStringLiteral("3");
}

QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll()).trimmed();
}

} // namespace

std::unique_ptr<Desktop> startX11(Desktop::Kind kind, const Desktop::Options& options) {
    return std::make_unique<X11Desktop>(kind, options);
}

X11Desktop::X11Desktop(Kind kind, const Options& options) : Desktop(kind), scale_(options.scale) {
    if (!problem_.isEmpty())
        return;
    startServer(options.resolution);
    if (problem_.isEmpty() && kind == Kind::Openbox)
        startOpenbox();
}

void X11Desktop::startServer(QSize resolution) {
    // The server picks a free display itself and names it on the descriptor it is given, so
    // that tests starting side by side never race for one. Without backing store (-bs) it
    // keeps nothing of a covered window: what shows again is what the window repaints.
    server_.setStandardErrorFile(folder_.filePath(QStringLiteral("Xvfb.log")));
    server_.start(QStringLiteral("sh"),
                  {"-c", "exec Xvfb -displayfd 3 -screen 0 \"$0\" -nolisten tcp -bs 3>&1",
                   QStringLiteral("%1x%2x24").arg(resolution.width()).arg(resolution.height())});
    if (!server_.waitForStarted(StartWait) ||
        !waitUntil(
            [&] {
                server_.waitForReadyRead(50);
                return server_.canReadLine() || ended(server_);
            },
            StartWait) ||
        !server_.canReadLine()) {
        problem_ = QStringLiteral("Xvfb did not start: ") +
                   readText(folder_.filePath(QStringLiteral("Xvfb.log")));
        return;
    }
    display_name_ = QStringLiteral(":") + QString::fromLatin1(server_.readLine().trimmed());
    // The tools the test runs (xdotool, wmctrl) find the server here.
    qputenv("DISPLAY", display_name_.toLocal8Bit());
    display_ = std::make_unique<xcb::Display>(display_name_.toLocal8Bit().constData());
    if (!display_->connected())
        problem_ = QStringLiteral("cannot connect to Xvfb on ") + display_name_;
}

void X11Desktop::startOpenbox() {
    // Debian's configuration as installed, whatever the user running the tests has set up.
    // openbox names itself the window manager as soon as it takes the screen, but it loads its
    // configuration, theme and fonts after that, and a window mapped in between is never
    // managed and never shows (seen on first runs on fresh systems, where openbox starts
    // slowly). It runs its --startup command once it is ready for windows.
    const QString ready = folder_.filePath(QStringLiteral("ready"));
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(QStringLiteral("DISPLAY"), display_name_);
    openbox_.setProcessEnvironment(variables);
    openbox_.setProcessChannelMode(QProcess::MergedChannels);
    openbox_.setStandardOutputFile(folder_.filePath(QStringLiteral("openbox.log")));
    openbox_.start(QStringLiteral("openbox"),
                   {"--sm-disable", "--config-file", "/etc/xdg/openbox/rc.xml", "--startup",
                    QStringLiteral("touch %1").arg(ready)});
    if (openbox_.waitForStarted(StartWait) &&
        waitUntil(
            [&] {
                return ended(openbox_) ||
                       (QFile::exists(ready) && display_->windowManager() == "Openbox");
            },
            StartWait) &&
        !ended(openbox_))
        return;
    problem_ = QStringLiteral("openbox did not take the screen and start within %1 s: %2")
                   .arg(StartWait / 1000)
                   .arg(readText(folder_.filePath(QStringLiteral("openbox.log"))));
}

X11Desktop::~X11Desktop() {
    display_.reset();
    for (QProcess* process : {&openbox_, &server_})
        stop(*process, StartWait);
}

QProcessEnvironment X11Desktop::environment() const {
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(QStringLiteral("DISPLAY"), display_name_);
    variables.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    variables.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // X11 has no scale of its own: Qt is told it.
    if (scale_ != 1)
        variables.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale_));
    return variables;
}

QRect X11Desktop::screen() const {
    return toQt(display_->screen());
}

std::optional<Desktop::Window> X11Desktop::findWindow(qint64 pid) const {
    const xcb_window_t id = display_->findWindow(static_cast<pid_t>(pid));
    if (id == 0)
        return std::nullopt;
    const std::optional<xcb::Rect> place = display_->placeOnScreen(id);
    if (!place)
        return std::nullopt;
    return Window{toQt(*place), toQt(display_->frameAround(id, *place)),
                  QString::fromStdString(display_->text(id, "_NET_WM_NAME")), id};
}

QImage X11Desktop::grab(const QRect& place) const {
    const xcb::Picture picture = display_->grab(display_->root(), toXcb(place));
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            image.setPixel(x, y, 0xFF000000U | picture.pixels[std::size_t(y) * picture.width + x]);
    return image;
}

bool X11Desktop::movePointer(QPoint to) {
    return run("xdotool", {"mousemove", QString::number(to.x()), QString::number(to.y())})
        .has_value();
}

bool X11Desktop::press(Button button) {
    return run("xdotool", {"mousedown", buttonNumber(button)}).has_value();
}

bool X11Desktop::release(Button button) {
    return run("xdotool", {"mouseup", buttonNumber(button)}).has_value();
}

bool X11Desktop::doubleClick() {
    return run("xdotool", {"click", "--repeat", "2", "--delay", "1", "1"}).has_value();
}

bool X11Desktop::type(const Window& window, const QString& keys) {
    // A window manager gives the focus to the window it activates; without one, the test gives
    // the focus itself.
    const QString id = QString::number(window.id);
    const bool managed = kind() == Kind::Openbox;
    return run("xdotool", {managed ? "windowactivate" : "windowfocus", "--sync", id}) &&
           run("xdotool", QStringList{"key"} + keys.split(' ', Qt::SkipEmptyParts));
}

bool X11Desktop::moveWindow(const Window& window, QPoint topLeft) {
    const QString id = QString::number(window.id);
    if (kind() == Kind::Openbox) {
        // The window manager places frames; it handles requests and input in order, so once the
        // frame stands there, whatever was asked of it before has been dealt with.
        if (!run("wmctrl", {"-i", "-r", id, "-e",
                            QStringLiteral("0,%1,%2,-1,-1").arg(topLeft.x()).arg(topLeft.y())}))
            return false;
    } else if (!run("xdotool", {"windowmove", "--sync", id, QString::number(topLeft.x()),
                                QString::number(topLeft.y())})) {
        return false;
    }
    return waitUntil(
        [&] {
            const std::optional<Window> now =
                findWindow(display_->ownerOf(xcb_window_t(window.id)));
            return now && now->frame.topLeft() == topLeft;
        },
        LongWait);
}

std::vector<Desktop::Closing> X11Desktop::closings() const {
    if (kind() != Kind::Openbox)
        return {{"a close request (WM_DELETE_WINDOW), as a window manager sends it",
                 [](Desktop& desktop, const Window& window) {
                     static_cast<X11Desktop&>(desktop).display().requestClose(
                         xcb_window_t(window.id));
                     return true;
                 }}};
    return {{"a click on the close button in the title bar",
             [](Desktop& desktop, const Window& window) {
                 // Debian's openbox lays out the title bar with the close button at its right end.
                 const std::vector<xcb::Rect> buttons =
                     static_cast<X11Desktop&>(desktop).display().titleBarButtons(
                         xcb_window_t(window.id));
                 if (buttons.empty())
                     return false;
                 const QPoint on = toQt(buttons.back()).center();
                 return desktop.movePointer(on) && desktop.press(Button::Left) &&
                        desktop.release(Button::Left);
             }},
            {"wmctrl -c, which asks the window manager to close the window",
             [](Desktop&, const Window& window) {
                 return run("wmctrl", {"-i", "-c", QString::number(window.id)}).has_value();
             }}};
}

} // namespace zepa::e2e
