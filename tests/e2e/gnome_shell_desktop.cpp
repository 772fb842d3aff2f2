// GNOME Shell as GNOME 49 and later run it where they have no display of their own to nest in:
// headless on a virtual monitor, seen and played through the interfaces GNOME offers for that.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/desktops.h"
#include "tests/e2e/nested_desktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace zepa::e2e {

namespace {

// The keysym of a key named as xdotool names it ("space", "plus", "F4", "a", "ctrl"): the
// names the tests type. A Latin-1 character is its own keysym.
std::optional<quint32> keysym(const QString& name) {
    static const std::map<QString, quint32> named = {
        {"space", 0x20},    {"plus", 0x2b},    {"minus", 0x2d},  {"Escape", 0xff1b},
        {"Return", 0xff0d}, {"Tab", 0xff09},   {"ctrl", 0xffe3}, {"shift", 0xffe1},
        {"alt", 0xffe9},    {"super", 0xffeb},
    };
    if (const auto found = named.find(name); found != named.end())
        return found->second;
    static const QRegularExpression function(QStringLiteral("^F([1-9]|1[0-2])$"));
    if (const QRegularExpressionMatch m = function.match(name); m.hasMatch())
        return 0xffbd + m.captured(1).toUInt(); // F1 is 0xffbe
    if (name.size() == 1 && name[0].unicode() >= 0x20 && name[0].unicode() < 0x100)
        return name[0].unicode();
    return std::nullopt;
}

// GNOME offers a display scale only where it divides the screen into whole logical pixels and
// leaves a logical screen of at least 600 x 600 pixels' area; a player with a smaller screen
// cannot choose 200% at all. The screen, in device pixels, nearest the one asked for in its
// proportions on which GNOME offers the scale: each side a whole number of logical pixels that
// a multiple of 4 makes whole device pixels at 125%, 150% and 175% too.
QSize screenOffering(QSize asked, double scale) {
    double logicalWidth = asked.width() / scale, logicalHeight = asked.height() / scale;
    constexpr double LeastArea = 600 * 600;
    if (const double area = logicalWidth * logicalHeight; area < LeastArea) {
        logicalWidth *= std::sqrt(LeastArea / area);
        logicalHeight *= std::sqrt(LeastArea / area);
    }
    const auto whole = [&](double logical) {
        const double step = scale == std::floor(scale) ? 1 : 4;
        return int(std::lround(std::ceil(logical / step) * step * scale));
    };
    return QSize(whole(logicalWidth), whole(logicalHeight));
}

// GNOME Shell (with mutter inside), headless on one virtual monitor of the test's own, on a
// session bus of its own and another standing in for the system bus, which it needs; no logind
// is needed. It runs in its unsafe mode, in which its Screenshot interface takes pictures for any
// caller and its Eval interface tells where the windows are. Input comes through mutter's
// RemoteDesktop interface, as a remote desktop client gives it; a pointer placed on the screen
// needs a screen cast of it to place it in, which needs PipeWire. The display scale is set as
// GNOME's display settings keep it (monitors.xml); animations, banners and the hot corner are
// off, and the overview GNOME opens at login is closed before the game starts.
class GnomeShellDesktop : public Desktop {
public:
    explicit GnomeShellDesktop(const Options& options)
        : Desktop(Kind::Mutter), scale_(options.scale),
          monitor_(screenOffering(options.resolution, options.scale)) {
        if (!problem_.isEmpty())
            return;
        for (const char* tool : {"gnome-shell", "pipewire"})
            if (QStandardPaths::findExecutable(tool).isEmpty()) {
                problem_ = QStringLiteral("%1 is not installed (scripts/deps.sh e2e installs it)")
                               .arg(tool);
                return;
            }
        if (!writeSettings()) {
            problem_ = QStringLiteral("cannot write GNOME's settings in ") + runtime_.path();
            return;
        }
        const QString bus = runtime_.filePath(QStringLiteral("bus"));
        const QString system = runtime_.filePath(QStringLiteral("system-bus"));
        if (!startSessionBus(bus_, bus, StartWait) ||
            !startSessionBus(systemBus_, system, StartWait)) {
            problem_ = QStringLiteral("dbus-daemon did not start the buses");
            return;
        }
        busAddress_ = "unix:path=" + bus;
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        variables.insert(QStringLiteral("XDG_CONFIG_HOME"),
                         runtime_.filePath(QStringLiteral("config")));
        variables.insert(QStringLiteral("XDG_DATA_HOME"),
                         runtime_.filePath(QStringLiteral("data")));
        variables.insert(QStringLiteral("XDG_CACHE_HOME"),
                         runtime_.filePath(QStringLiteral("cache")));
        variables.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
        variables.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
        variables.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), "unix:path=" + system);
        variables.remove(QStringLiteral("DISPLAY"));
        variables.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (!startProcess(pipewire_, QStringLiteral("pipewire"), {}, variables, [&] {
                return QFile::exists(runtime_.filePath(QStringLiteral("pipewire-0")));
            }))
            return;
        dbus_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(busAddress_, busAddress_));
        const QString size = QStringLiteral("%1x%2").arg(monitor_.width()).arg(monitor_.height());
        // Ready once the shell has finished starting up; the overview it then shows is closed
        // as a player closes it. It starts in seconds on a quiet machine, and took nearly half a
        // minute with both cores of a busy one taken.
        if (!startProcess(
                shell_, QStringLiteral("gnome-shell"),
                {"--headless", "--virtual-monitor", size, "--wayland", "--no-x11", "--unsafe-mode",
                 "--wayland-display=wayland-zepa"},
                variables, [&] { return eval("!Main.layoutManager._startingUp") == "true"; },
                3 * StartWait))
            return;
        startInput();
        if (!problem_.isEmpty())
            return;
        // Escape, as a player closes it; a key that comes before the overview takes keys is
        // given again.
        const bool settled = waitUntil(
            [&] {
                if (eval("Main.overview.visible || Main.overview.animationInProgress") == "false")
                    return true;
                type({}, QStringLiteral("Escape"));
                QThread::msleep(200);
                return false;
            },
            StartWait);
        const QStringList monitor =
            evalWords("(m => [m.x, m.y, m.width, m.height, "
                      "global.display.get_monitor_scale(m.index)].join(' '))"
                      "(Main.layoutManager.primaryMonitor)");
        if (!settled || monitor.size() != 5) {
            problem_ = QStringLiteral("GNOME Shell did not settle: ") + log();
            return;
        }
        screen_ =
            QRect(monitor[0].toInt(), monitor[1].toInt(), monitor[2].toInt(), monitor[3].toInt());
        if (std::abs(monitor[4].toDouble() - scale_) > 1e-3) {
            problem_ =
                QStringLiteral("GNOME Shell runs at scale %1, not %2").arg(monitor[4]).arg(scale_);
            return;
        }
    }

    ~GnomeShellDesktop() override {
        if (dbus_) {
            if (!session_.isEmpty())
                call(session_, "org.gnome.Mutter.RemoteDesktop.Session", "Stop", {});
            dbus_.reset();
            QDBusConnection::disconnectFromBus(busAddress_);
        }
        for (QProcess* process : {&shell_, &pipewire_, &systemBus_, &bus_})
            stop(*process, StartWait);
    }

    QProcessEnvironment environment() const override {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        variables.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-zepa"));
        variables.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        variables.remove(QStringLiteral("DISPLAY"));
        return variables;
    }

    QRect screen() const override { return screen_; }

    std::optional<Window> findWindow(qint64 pid) const override {
        // The window that has the keyboard focus, as a new window gets it a moment after it
        // shows: until then keys would go nowhere. Its frame is the whole surface, the game's
        // own title bar included.
        const QStringList seen = evalWords(
            QStringLiteral("global.get_window_actors().map(a => a.meta_window)"
                           ".filter(w => w.get_pid() === %1 && w.has_focus())"
                           ".map(w => { const r = w.get_frame_rect(); "
                           "return [r.x, r.y, r.width, r.height, w.get_title()].join(' '); })"
                           ".join('')")
                .arg(pid));
        if (seen.size() < 4)
            return std::nullopt;
        const QRect frame(seen[0].toInt(), seen[1].toInt(), seen[2].toInt(), seen[3].toInt());
        return windowOf(frame, seen.mid(4).join(' '), pid);
    }

    QImage grab(const QRect& place) const override {
        const QString file = runtime_.filePath(QStringLiteral("shot.png"));
        QFile::remove(file);
        const QDBusMessage reply =
            call("/org/gnome/Shell/Screenshot", "org.gnome.Shell.Screenshot", "ScreenshotArea",
                 {place.x(), place.y(), place.width(), place.height(), false, file},
                 "org.gnome.Shell.Screenshot");
        if (reply.type() != QDBusMessage::ReplyMessage || !reply.arguments().value(0).toBool())
            return {};
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }

    bool movePointer(QPoint to) override {
        // The stream's places are the monitor's device pixels.
        return notify("NotifyPointerMotionAbsolute", {stream_, to.x() * scale_, to.y() * scale_});
    }
    bool press(Button button) override {
        return notify("NotifyPointerButton", {code(button), true});
    }
    bool release(Button button) override {
        return notify("NotifyPointerButton", {code(button), false});
    }
    bool doubleClick() override {
        return press(Button::Left) && release(Button::Left) && press(Button::Left) &&
               release(Button::Left);
    }

    bool type(const Window&, const QString& keys) override {
        for (const QString& chord : keys.split(' ', Qt::SkipEmptyParts)) {
            std::vector<quint32> down;
            for (const QString& name : chord.split('+')) {
                const std::optional<quint32> sym = keysym(name);
                if (!sym)
                    return false;
                down.push_back(*sym);
            }
            for (const quint32 sym : down)
                if (!notify("NotifyKeyboardKeysym", {sym, true}))
                    return false;
            for (auto sym = down.rbegin(); sym != down.rend(); ++sym)
                if (!notify("NotifyKeyboardKeysym", {*sym, false}))
                    return false;
        }
        return true;
    }

    // GNOME Shell keeps a window's title bar below its top bar: dragged higher, it stops there,
    // as it does for a player.
    //
    // The window may stand at its new place before the shell has taken the button's release,
    // which ends the drag. Until then the drag holds the input, and keys typed then never reach
    // the window; once it ends, the shell gives the window the keyboard back. The game takes
    // itself for the active window again a round trip to the shell later, and only then do its
    // shortcuts answer; until then its title bar shows faded, as it did through the drag. So
    // the move is over when the shell's stage has no grab left and the game's title shows in
    // full again.
    bool moveWindow(const Window& window, QPoint topLeft) override {
        const int below = eval("global.workspace_manager.get_active_workspace()"
                               ".get_work_area_for_monitor(Main.layoutManager.primaryIndex).y")
                              .toInt();
        return dragTitleBar(*this, window, QPoint(topLeft.x(), std::max(topLeft.y(), below))) &&
               waitUntil([&] { return eval("global.stage.get_grab_actor() === null") == "true"; },
                         LongWait) &&
               waitUntil([&] { return titleShowsInFull(qint64(window.id)); }, LongWait);
    }

    bool programsPlaceWindows() const override { return false; }

    std::vector<Closing> closings() const override {
        return {{"a click on the close button of the game's own title bar",
                 NestedDesktop::clickCloseButton},
                {"Alt+F4", [](Desktop& desktop, const Window& window) {
                     return desktop.type(window, QStringLiteral("alt+F4"));
                 }}};
    }

private:
    // Whether the game's title bar, where the window now stands, shows the title's letters in
    // full: dark letters on a light bar, their darkest nearly black. Faded, they are no darker
    // than halfway to the bar's face.
    bool titleShowsInFull(qint64 pid) const {
        const std::optional<Window> now = findWindow(pid);
        if (!now)
            return false;
        const QRect bar(now->frame.topLeft(), QPoint(now->frame.right(), now->place.top() - 1));
        const QImage title =
            grab(QRect(bar.left() + bar.width() / 3, bar.top(), bar.width() / 3, bar.height()));
        if (title.isNull())
            return false;
        const int face = qGray(title.pixel(0, title.height() / 2));
        int darkest = face;
        for (int y = 0; y < title.height(); ++y)
            for (int x = 0; x < title.width(); ++x)
                darkest = std::min(darkest, qGray(title.pixel(x, y)));
        return darkest < face / 4;
    }

    static int code(Button button) {
        // Linux's input event codes, BTN_LEFT and BTN_RIGHT.
        return button == Button::Left ? 0x110 : 0x111;
    }

    // What a GNOME user's settings say here: no animations, no banners (a session as root
    // greets with one), no hot corner for the parked pointer to open the overview with, and the
    // display's scale.
    bool writeSettings() {
        return writeFile(runtime_.filePath(QStringLiteral("config/glib-2.0/settings/keyfile")),
                         "[org/gnome/desktop/interface]\nenable-animations=false\n"
                         "enable-hot-corners=false\n"
                         "[org/gnome/desktop/notifications]\nshow-banners=false\n"
                         "[org/gnome/shell]\nwelcome-dialog-last-shown-version='999'\n") &&
               writeFile(
                   runtime_.filePath(QStringLiteral("config/monitors.xml")),
                   QStringLiteral(
                       "<monitors version=\"2\"><configuration><layoutmode>logical</layoutmode>"
                       "<logicalmonitor><x>0</x><y>0</y><scale>%1</scale><primary>yes</primary>"
                       "<monitor><monitorspec><connector>Meta-0</connector>"
                       "<vendor>MetaVendor</vendor><product>MetaVirtualMonitor</product>"
                       "<serial>0x00</serial></monitorspec><mode><width>%2</width>"
                       "<height>%3</height><rate>60.000</rate></mode></monitor>"
                       "</logicalmonitor></configuration></monitors>\n")
                       .arg(scale_)
                       .arg(monitor_.width())
                       .arg(monitor_.height())
                       .toUtf8());
    }

    bool startProcess(QProcess& process, const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& variables, const std::function<bool()>& ready,
                      int wait = StartWait) {
        process.setProcessEnvironment(variables);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardOutputFile(runtime_.filePath(program + ".log"));
        process.start(program, arguments);
        if (process.waitForStarted(StartWait) &&
            waitUntil([&] { return ended(process) || ready(); }, wait) && !ended(process))
            return true;
        problem_ = QStringLiteral("%1 did not come up within %2 s: %3")
                       .arg(program)
                       .arg(wait / 1000)
                       .arg(log(program));
        return false;
    }

    QString log(const QString& program = QStringLiteral("gnome-shell")) const {
        QFile file(runtime_.filePath(program + ".log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().right(2000))
                                              : QString();
    }

    QDBusMessage
    call(const QString& path, const QString& interface, const QString& method,
         const QVariantList& arguments,
         const QString& service = QStringLiteral("org.gnome.Mutter.RemoteDesktop")) const {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        return dbus_->call(message, QDBus::Block, LongWait);
    }

    // Runs JavaScript in the shell; its result as JSON, empty if it failed.
    QString eval(const QString& code) const {
        if (!dbus_)
            return {};
        const QDBusMessage reply =
            call("/org/gnome/Shell", "org.gnome.Shell", "Eval", {code}, "org.gnome.Shell");
        if (reply.type() != QDBusMessage::ReplyMessage || !reply.arguments().value(0).toBool())
            return {};
        return reply.arguments().value(1).toString();
    }

    // The words of a text the JavaScript gives, blanks at its ends kept.
    QStringList evalWords(const QString& code) const {
        const QJsonDocument text = QJsonDocument::fromJson(("[" + eval(code) + "]").toUtf8());
        return text.array().at(0).toString().split(' ');
    }

    bool notify(const char* method, const QVariantList& arguments) {
        return !session_.isEmpty() && call(session_, "org.gnome.Mutter.RemoteDesktop.Session",
                                           QString::fromLatin1(method), arguments)
                                              .type() == QDBusMessage::ReplyMessage;
    }

    // A remote desktop session with a screen cast of the monitor, which places the pointer.
    void startInput() {
        const QDBusReply<QDBusObjectPath> session =
            call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop",
                 "CreateSession", {});
        if (!session.isValid()) {
            problem_ = QStringLiteral("no remote desktop session: ") + session.error().message();
            return;
        }
        const QString path = session.value().path();
        const QDBusMessage id = call(path, "org.freedesktop.DBus.Properties", "Get",
                                     {QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"),
                                      QStringLiteral("SessionId")});
        const QString sessionId =
            id.arguments().value(0).value<QDBusVariant>().variant().toString();
        const QDBusReply<QDBusObjectPath> cast = call(
            "/org/gnome/Mutter/ScreenCast", "org.gnome.Mutter.ScreenCast", "CreateSession",
            {QVariantMap{{"remote-desktop-session-id", sessionId}}}, "org.gnome.Mutter.ScreenCast");
        if (!cast.isValid()) {
            problem_ = QStringLiteral("no screen cast session: ") + cast.error().message();
            return;
        }
        const QDBusReply<QDBusObjectPath> stream =
            call(cast.value().path(), "org.gnome.Mutter.ScreenCast.Session", "RecordMonitor",
                 {QString(), QVariantMap()}, "org.gnome.Mutter.ScreenCast");
        if (!stream.isValid()) {
            problem_ = QStringLiteral("no screen cast stream: ") + stream.error().message();
            return;
        }
        stream_ = stream.value().path();
        const QDBusMessage started =
            call(path, "org.gnome.Mutter.RemoteDesktop.Session", "Start", {});
        if (started.type() != QDBusMessage::ReplyMessage) {
            problem_ = QStringLiteral("the remote desktop session did not start: ") +
                       started.errorMessage();
            return;
        }
        session_ = path;
    }

    double scale_;
    QSize monitor_;
    QRect screen_;
    QTemporaryDir runtime_;
    QProcess bus_;
    QProcess systemBus_;
    QProcess pipewire_;
    QProcess shell_;
    QString busAddress_;
    std::unique_ptr<QDBusConnection> dbus_;
    QString session_;
    QString stream_;
};

} // namespace

std::unique_ptr<Desktop> startGnomeShell(const Desktop::Options& options) {
    return std::make_unique<GnomeShellDesktop>(options);
}

} // namespace zepa::e2e
