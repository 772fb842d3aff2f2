// KDE Plasma's compositor, KWin, of the test's own: nested in a window on a private Xvfb like the
// other nested compositors, but drawing window frames itself, as in a Plasma session.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/desktops.h"
#include "tests/e2e/nested_desktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QRegularExpression>
#include <QUuid>

#include <optional>
#include <tuple>
#include <utility>

namespace zepa::e2e {

namespace {

// KWin on a session bus of its own, with its settings in a folder of the test's own: it keeps an
// output's scale there, and a Plasma user's own settings must not reach the test. It tells where
// a window is, and who draws its frame, through its scripting interface.
class KWinDesktop : public NestedDesktop {
public:
    explicit KWinDesktop(const Options& options)
        : NestedDesktop(Kind::KWin, options), outputScale_(options.scale) {
        if (!problem_.isEmpty())
            return;
        busAddress_ = startBus();
        if (busAddress_.isEmpty())
            return;
        // At a fractional scale a logical place may lie between device pixels. KWin's OpenGL
        // compositor, which Plasma uses wherever there is a GPU, draws every window snapped to
        // the device pixels; its software one, all the test's KWin has, draws it where it lies,
        // picking the nearest of the program's pixels: on a half pixel (where KWin 6.7 opens the
        // game at 125%) one device column of the game's picture is left out (docs/design.md).
        // The game opens here where its pixels fall on whole device pixels at 125%, 150% and
        // 175%, as a window rule of Plasma's puts it.
        if (options.scale != std::floor(options.scale) &&
            !writeFile(folder_.filePath(QStringLiteral("config/kwinrulesrc")),
                       "[General]\ncount=1\nrules=zepa\n"
                       "[zepa]\nDescription=ZEPA GAME on whole device pixels\n"
                       "wmclass=io.github.zepagame.ZepaGame\nwmclassmatch=1\n"
                       "position=96,96\npositionrule=3\n")) {
            problem_ = QStringLiteral("cannot write KWin's window rules");
            return;
        }
        QProcessEnvironment variables = inSession(compositorEnvironment());
        QString program;
        std::tie(program, plasma5_) = runnableKWin(variables);
        // Its window on the X server is its one output. Plasma 5's KWin takes the output's
        // scale from its command line, in logical pixels; Plasma 6's takes the window's size in
        // device pixels there, and the scale as a Plasma user sets it, through KDE's display
        // settings tool. Either keeps the scale in the settings folder.
        const auto pixels = [&](int device) {
            return QString::number(plasma5_ ? qRound(device / outputScale_) : device);
        };
        QStringList arguments{"--x11-display", display_name_,
                              "--width",       pixels(screen_.width()),
                              "--height",      pixels(screen_.height()),
                              "--socket",      "wayland-zepa"};
        if (plasma5_)
            arguments << "--scale" << QString::number(outputScale_);
        start(program, arguments, variables,
              [&] { return QFile::exists(socket()) && script("").has_value(); });
        if (!problem_.isEmpty())
            return;
        if (plasma5_ || outputScale_ == 1) {
            awaitEmptyDesktop();
            return;
        }
        QProcess doctor;
        doctor.setProcessEnvironment(environment());
        doctor.setProcessChannelMode(QProcess::MergedChannels);
        doctor.start(QStringLiteral("kscreen-doctor"),
                     {QStringLiteral("output.1.scale.%1").arg(outputScale_)});
        if (!doctor.waitForFinished(StartWait) || doctor.exitStatus() != QProcess::NormalExit ||
            doctor.exitCode() != 0)
            problem_ = QStringLiteral("kscreen-doctor did not set the scale: ") +
                       QString::fromLocal8Bit(doctor.readAll());
        else
            awaitEmptyDesktop();
    }

    // The test's connection to the bus first; the base stops KWin, then the bus.
    ~KWinDesktop() override { QDBusConnection::disconnectFromBus(busAddress_); }

    // The game in the session. A Plasma session also hands its programs the variables by which
    // Qt knows it is on KDE (XDG_CURRENT_DESKTOP=KDE, KDE_FULL_SESSION, KDE_SESSION_VERSION) and
    // takes on Plasma's style. They are left out here: with them and Breeze, Debian 13's Qt
    // smoothed the labels' letters at scale 2 one way in some runs and another in others, a
    // step of colour apart, so that no picture of the game held from one run to the next. KWin
    // itself will not start nested with them.
    QProcessEnvironment environment() const override {
        return inSession(NestedDesktop::environment());
    }

    std::optional<Window> findWindow(qint64 pid) const override {
        // Its places are in logical pixels; the client's is where the game's own picture lies.
        // A new window counts once KWin has made it the active one, as it does every new window
        // a moment after it shows: until then keys would go nowhere.
        const std::optional<QStringList> seen = script(
            QStringLiteral(
                "for (const w of windows) if (w.pid === %1 && w.active) say([w.frameGeometry.x, "
                "w.frameGeometry.y, w.frameGeometry.width, w.frameGeometry.height, "
                "w.bufferGeometry.x, w.bufferGeometry.y, w.bufferGeometry.width, "
                "w.bufferGeometry.height].join(' ') + ' ' + w.caption);")
                .arg(pid));
        if (!seen || seen->isEmpty())
            return std::nullopt;
        const QStringList words = seen->first().split(' ');
        if (words.size() < 8)
            return std::nullopt;
        const auto device = [&](int at) {
            const auto scaled = [&](int k) {
                return qRound(words[at + k].toDouble() * outputScale_);
            };
            return QRect(QPoint(scaled(0), scaled(1)),
                         QPoint(scaled(0) + scaled(2) - 1, scaled(1) + scaled(3) - 1));
        };
        return Window{device(4), device(0), words.mid(8).join(' '), quint64(pid)};
    }

    bool trimsTitles() const override { return true; }

    // KWin says whether a program's window is still on it, as it says where one is. The screen
    // cannot tell: at 125%, 150% and 175% Plasma 6.7's KWin draws its own pointer, nested,
    // hundreds of pixels tall, and draws it otherwise once the game's window has gone, so the
    // screen never shows the empty desktop again (each game's end then waited 15 s for it).
    bool showsAnEndedWindow() const override {
        const std::optional<QStringList> seen =
            script(QStringLiteral("for (const w of windows) if (w.normalWindow) say(w.pid);"));
        return !seen || !seen->isEmpty();
    }

    QString fractionalScalesMissing() const override {
        // KWin speaks the fractional-scale protocol; Qt learnt it in 6.5. Before, the program
        // is told a scale of 2 and KWin shrinks its picture with a filter of its own.
        if (outputScale_ != std::floor(outputScale_) && QT_VERSION < QT_VERSION_CHECK(6, 5, 0))
            return QStringLiteral("Qt %1 leaves fractional scales to the compositor")
                .arg(QString::fromLatin1(qVersion()));
        return {};
    }

    std::vector<Closing> closings() const override {
        // KWin takes the click for its frame, and the window is found once it is the active
        // one.
        return {{"a click on the close button of KWin's frame",
                 [](Desktop& desktop, const Window& window) {
                     const std::optional<QRect> cross = closeButtonOf(desktop, window);
                     return cross && desktop.movePointer(cross->center()) &&
                            desktop.press(Button::Left) && desktop.release(Button::Left);
                 }},
                {"Alt+F4", [](Desktop& desktop, const Window& window) {
                     return desktop.type(window, QStringLiteral("alt+F4"));
                 }}};
    }

private:
    // KWin and the programs on it share the session's bus, its settings (where KWin keeps an
    // output's scale) and its caches, which KDE's programs otherwise keep in the home folder and
    // would carry over from one test to the next: as on a first login.
    QProcessEnvironment inSession(QProcessEnvironment variables) const {
        variables.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
        variables.insert(QStringLiteral("XDG_CONFIG_HOME"),
                         folder_.filePath(QStringLiteral("config")));
        variables.insert(QStringLiteral("XDG_CACHE_HOME"),
                         folder_.filePath(QStringLiteral("cache")));
        return variables;
    }

    // kwin_wayland carries a file capability, to raise its own scheduling priority, that a
    // container may not grant: the program then cannot be started at all. A copy has none, and
    // KWIN_FORCE_OWN_QPA lets it start without its usual launcher. The program that runs, and
    // whether it is Plasma 5's, which takes a scale in its own way.
    std::pair<QString, bool> runnableKWin(QProcessEnvironment& variables) const {
        const auto version = [&](const QString& program) -> std::optional<QString> {
            QProcess probe;
            probe.setProcessEnvironment(variables);
            probe.start(program, {"--version"});
            if (!probe.waitForFinished(StartWait) || probe.exitStatus() != QProcess::NormalExit ||
                probe.exitCode() != 0)
                return std::nullopt;
            // "kwin 5.27.5", "kwin_wayland 6.3.6"
            static const QRegularExpression major(QStringLiteral(R"( (\d+)\.)"));
            return major.match(QString::fromUtf8(probe.readAllStandardOutput())).captured(1);
        };
        const QString installed = QStringLiteral("/usr/bin/kwin_wayland");
        if (const auto major = version(installed))
            return {installed, *major == "5"};
        const QString copy = folder_.filePath(QStringLiteral("kwin_wayland"));
        QFile::copy(installed, copy);
        variables.insert(QStringLiteral("KWIN_FORCE_OWN_QPA"), QStringLiteral("1"));
        return {copy, version(copy) == "5"};
    }

    // Runs a script of KWin's with `windows` holding its windows (Plasma 6's KWin lists them with
    // windowList(), Plasma 5's with clientList()) and say() writing a line, and
    // gives the lines it said; nothing if KWin did not run it. KWin writes what a script prints
    // to its own output, marked here with a word of this run's own.
    std::optional<QStringList> script(const QString& code) const {
        QDBusConnection bus = QDBusConnection::connectToBus(busAddress_, busAddress_);
        const QString mark = QUuid::createUuid().toString(QUuid::Id128);
        const QString file = folder_.filePath(mark + ".js");
        writeFile(file, QStringLiteral("const windows = workspace.windowList ? "
                                       "workspace.windowList() : workspace.clientList();\n"
                                       "function say(line) { print('%1 ' + line); }\n%2\n"
                                       "print('%1 end');\n")
                            .arg(mark, code)
                            .toUtf8());
        const auto call = [&](const QString& path, const QString& interface, const QString& method,
                              const QVariantList& arguments) {
            QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"),
                                                                  path, interface, method);
            message.setArguments(arguments);
            return bus.call(message, QDBus::Block, LongWait);
        };
        const QDBusReply<int> id =
            call(QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting"),
                 QStringLiteral("loadScript"), {file, mark});
        if (!id.isValid())
            return std::nullopt;
        // Plasma 6 puts a script under /Scripting, Plasma 5 at the top.
        bool ran = false;
        for (const QString& path : {QStringLiteral("/Scripting/Script%1"), QStringLiteral("/%1")})
            if (!ran)
                ran = call(path.arg(id.value()), QStringLiteral("org.kde.kwin.Script"),
                           QStringLiteral("run"), {})
                          .type() == QDBusMessage::ReplyMessage;
        QStringList said;
        const bool ended = ran && waitUntil(
                                      [&] {
                                          said = linesMarked(mark);
                                          return said.contains(QStringLiteral("end"));
                                      },
                                      LongWait);
        call(QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting"),
             QStringLiteral("unloadScript"), {mark});
        QFile::remove(file);
        if (!ended)
            return std::nullopt;
        said.removeAll(QStringLiteral("end"));
        return said;
    }

    // What KWin's output says after the mark, line by line.
    QStringList linesMarked(const QString& mark) const {
        QFile log(folder_.filePath(QStringLiteral("compositor.log")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        const QString start = mark + ' ';
        for (const QString& line : QString::fromUtf8(log.readAll()).split('\n')) {
            const qsizetype at = line.indexOf(start);
            if (at >= 0)
                lines.append(line.mid(at + start.size()));
        }
        return lines;
    }

    double outputScale_;
    bool plasma5_ = false;
    QString busAddress_;
};

} // namespace

std::unique_ptr<Desktop> startKWin(const Desktop::Options& options) {
    return std::make_unique<KWinDesktop>(options);
}

} // namespace zepa::e2e
