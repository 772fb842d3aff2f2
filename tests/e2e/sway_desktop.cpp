// A private headless sway for each test, played with a virtual pointer and wtype and seen with
// grim.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/desktops.h"
#include "tests/e2e/driver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace zepa::e2e {

namespace {

QJsonDocument swaymsg(const QString& type) {
    return QJsonDocument::fromJson(run("swaymsg", {"-r", "-t", type}).value_or(QByteArray()));
}

struct Node {
    QRect place;
    QRect frame;
    QString title;
    quint64 id = 0;
};

// The window of the process in sway's tree: its client area and its whole box, in the layout's
// logical pixels.
std::optional<Node> findNode(const QJsonObject& node, qint64 pid) {
    if (node["pid"].toInteger() == pid && node["type"].toString().endsWith("con")) {
        const QJsonObject outer = node["rect"].toObject(), inner = node["window_rect"].toObject();
        const QRect frame(outer["x"].toInt(), outer["y"].toInt(), outer["width"].toInt(),
                          outer["height"].toInt());
        const QRect place(frame.x() + inner["x"].toInt(), frame.y() + inner["y"].toInt(),
                          inner["width"].toInt(), inner["height"].toInt());
        if (!place.isEmpty())
            return Node{place, frame, node["name"].toString(), quint64(node["id"].toInteger())};
    }
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node[children].toArray())
            if (std::optional<Node> found = findNode(child.toObject(), pid))
                return found;
    return std::nullopt;
}

// wtype's arguments for keys written as xdotool takes them: "ctrl+plus space".
QStringList wtypeArguments(const QString& keys) {
    QStringList arguments;
    for (const QString& chord : keys.split(' ', Qt::SkipEmptyParts)) {
        QStringList parts = chord.split('+');
        const QString key = parts.takeLast();
        for (const QString& modifier : parts)
            arguments << "-M" << modifier;
        arguments << "-k" << key;
        for (const QString& modifier : parts)
            arguments << "-m" << modifier;
    }
    return arguments;
}

class SwayDesktop : public Desktop {
public:
    explicit SwayDesktop(const Options& options) : Desktop(Kind::Sway) {
        if (!problem_.isEmpty())
            return;
        // The script keeps sway up while the command runs: the command names the compositor,
        // then waits until the test closes its input.
        compositor_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        compositor_.start(QStringLiteral(ZEPA_HEADLESS_SWAY),
                          {"--resolution",
                           QStringLiteral("%1x%2")
                               .arg(options.resolution.width())
                               .arg(options.resolution.height()),
                           "--scale", QString::number(options.scale), "--", "sh", "-c",
                           "printf '%s\\n' \"$XDG_RUNTIME_DIR\" \"$WAYLAND_DISPLAY\" "
                           "\"$SWAYSOCK\"; exec cat >/dev/null"});
        QStringList names;
        waitUntil(
            [&] {
                compositor_.waitForReadyRead(50);
                while (compositor_.canReadLine())
                    names.append(QString::fromLocal8Bit(compositor_.readLine().trimmed()));
                return names.size() >= 3 || compositor_.state() == QProcess::NotRunning;
            },
            LongWait);
        if (names.size() < 3) {
            problem_ = QStringLiteral("sway did not start");
            return;
        }
        // The tools the test runs (swaymsg, grim, wtype, the pointer) find the compositor here.
        for (const auto& [variable, value] :
             {std::pair{"XDG_RUNTIME_DIR", names[0]}, std::pair{"WAYLAND_DISPLAY", names[1]},
              std::pair{"SWAYSOCK", names[2]}}) {
            qputenv(variable, value.toLocal8Bit());
            environment_.insert(QString::fromLatin1(variable), value);
        }
        const QJsonObject output =
            swaymsg("get_outputs").array().at(0).toObject()["rect"].toObject();
        screen_ = QRect(output["x"].toInt(), output["y"].toInt(), output["width"].toInt(),
                        output["height"].toInt());
        if (screen_.isEmpty()) {
            problem_ = QStringLiteral("sway shows no output");
            return;
        }
        // sway has no input devices of its own. The pointer and the keyboard come before the
        // game, so that it finds them on the seat; one keyboard stays for the whole test, as
        // without it every wtype call would make the seat's keyboard come and go, and the game
        // could attach to it too late for the key.
        pointer_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        pointer_.start(QStringLiteral(ZEPA_VIRTUAL_POINTER),
                       {QString::number(screen_.width()), QString::number(screen_.height())});
        constexpr int AnHour = 3600000;
        keyboard_.start(QStringLiteral("wtype"), {"-s", QString::number(AnHour)});
        if (!pointer_.waitForStarted() || !keyboard_.waitForStarted() || !send({"move 0 0"}))
            problem_ = QStringLiteral("the virtual pointer or keyboard did not start");
    }

    ~SwayDesktop() override {
        pointer_.closeWriteChannel();
        if (!pointer_.waitForFinished(3000))
            pointer_.kill();
        keyboard_.kill();
        keyboard_.waitForFinished(3000);
        compositor_.closeWriteChannel();
        if (!compositor_.waitForFinished(LongWait))
            compositor_.kill();
    }

    QProcessEnvironment environment() const override {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (const QString& name : environment_.keys())
            variables.insert(name, environment_.value(name));
        // The compositor's runtime folder belongs to the user it runs as, which is not root's
        // when the tests run as root, and Qt warns of a runtime folder that is not the program's
        // own. The game gets a folder of its own and finds the compositor by the socket's path.
        variables.insert(QStringLiteral("WAYLAND_DISPLAY"),
                         environment_.value(QStringLiteral("XDG_RUNTIME_DIR")) + '/' +
                             environment_.value(QStringLiteral("WAYLAND_DISPLAY")));
        variables.insert(QStringLiteral("XDG_RUNTIME_DIR"), ownRuntime_.path());
        variables.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        variables.remove(QStringLiteral("DISPLAY"));
        return variables;
    }

    QRect screen() const override { return screen_; }
    // wtype's keyboard comes without a keymap, which Qt reports once for each.
    QStringList toolNoise() const override {
        return {QStringLiteral("qt.qpa.wayland: unknown keymap format: 0")};
    }

    std::optional<Window> findWindow(qint64 pid) const override {
        const std::optional<Node> node = findNode(swaymsg("get_tree").object(), pid);
        if (!node)
            return std::nullopt;
        return Window{node->place, node->frame, node->title, node->id};
    }

    QImage grab(const QRect& place) const override {
        const QString geometry = QStringLiteral("%1,%2 %3x%4")
                                     .arg(place.x())
                                     .arg(place.y())
                                     .arg(place.width())
                                     .arg(place.height());
        return QImage::fromData(
                   run("grim", {"-g", geometry, "-t", "ppm", "-"}).value_or(QByteArray()), "PPM")
            .convertToFormat(QImage::Format_RGB32);
    }

    bool movePointer(QPoint to) override {
        return send({QStringLiteral("move %1 %2").arg(to.x()).arg(to.y())});
    }
    bool press(Button button) override { return send({"press " + buttonName(button)}); }
    bool release(Button button) override { return send({"release " + buttonName(button)}); }
    bool doubleClick() override { return send({"click left", "click left"}); }

    bool type(const Window&, const QString& keys) override {
        return run("wtype", wtypeArguments(keys)).has_value();
    }

    QString fractionalScalesMissing() const override {
        // Without the fractional-scale protocol on both sides (sway 1.10 and Qt 6.8 have it,
        // sway 1.7 and Qt 6.4 have not), the program is told a scale of 2 and the compositor
        // shrinks its picture with a filter of its own.
        const QJsonObject version = swaymsg("get_version").object();
        const int sway = version["major"].toInt() * 100 + version["minor"].toInt();
        if (sway < 110 || QT_VERSION < QT_VERSION_CHECK(6, 5, 0))
            return QStringLiteral("sway %1 and Qt %2 leave fractional scales to the compositor")
                .arg(version["human_readable"].toString(), QString::fromLatin1(qVersion()));
        return {};
    }

    bool moveWindow(const Window& window, QPoint topLeft) override {
        return run("swaymsg", {QStringLiteral("[con_id=%1] move position %2 %3")
                                   .arg(window.id)
                                   .arg(topLeft.x())
                                   .arg(topLeft.y())})
            .has_value();
    }

    bool programsPlaceWindows() const override { return false; }

    std::vector<Closing> closings() const override {
        return {{"swaymsg kill, as sway closes a window for its key binding",
                 [](Desktop&, const Window& window) {
                     return run("swaymsg", {QStringLiteral("[con_id=%1] kill").arg(window.id)})
                         .has_value();
                 }}};
    }

private:
    static QString buttonName(Button button) {
        return button == Button::Left ? QStringLiteral("left") : QStringLiteral("right");
    }

    // Sends commands to the pointer in one go, so that they follow each other as fast as it can
    // send them, and waits until the compositor has taken them all.
    bool send(const QStringList& commands) {
        pointer_.write((commands.join('\n') + '\n').toUtf8());
        for (qsizetype answered = 0; answered < commands.size(); ++answered) {
            const bool line = waitUntil(
                [&] {
                    if (!pointer_.canReadLine())
                        pointer_.waitForReadyRead(20);
                    return pointer_.canReadLine();
                },
                LongWait);
            if (!line || pointer_.readLine().trimmed() != "ok")
                return false;
        }
        return true;
    }

    QProcess compositor_;
    QProcess pointer_;
    QProcess keyboard_;
    QProcessEnvironment environment_;
    QTemporaryDir ownRuntime_; // made with the owner's rights only
    QRect screen_;
};

} // namespace

std::unique_ptr<Desktop> startSway(const Desktop::Options& options) {
    return std::make_unique<SwayDesktop>(options);
}

} // namespace zepa::e2e
