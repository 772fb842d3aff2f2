// A desktop whose compositor leaves window frames to the program, as GNOME's mutter does: a
// weston of the test's own, shown in a window on a private Xvfb, which gives it a pointer, keys
// and pictures.
#include "tests/e2e/seen.h"
#include "tests/e2e/x11_desktop.h"

#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <cmath>

namespace zepa::e2e {

namespace {

// How long weston may take to come up on a busy machine.
constexpr int StartWait = 20000;

// The desktop as plain as weston makes it: no panel (its clock would change the pictures), one
// colour behind the windows, no animations, no screen lock.
constexpr char Configuration[] = R"([core]
idle-time=0
[shell]
panel-position=none
background-color=0xff204060
animation=none
startup-animation=none
close-animation=none
focus-animation=none
locking=false
)";

// weston follows the X pointer by its motion from where it last entered weston's window, so the
// pointer must enter that window in sight of weston: the X screen is one column wider than the
// window, and the pointer waits in that column while weston starts.
Desktop::Options withRoomForThePointer(Desktop::Options options) {
    options.resolution.rwidth() += 1;
    return options;
}

class WestonDesktop : public X11Desktop {
public:
    explicit WestonDesktop(const Options& options)
        : X11Desktop(Kind::Weston, withRoomForThePointer(options)),
          screen_(QPoint(0, 0), options.resolution), scale_(std::max(1, int(options.scale))),
          fractional_(options.scale != std::floor(options.scale)) {
        if (problem_.isEmpty() && X11Desktop::movePointer(QPoint(screen_.width(), 0)))
            startWeston(options.resolution);
    }

    ~WestonDesktop() override {
        if (weston_.state() == QProcess::NotRunning)
            return;
        weston_.terminate();
        if (!weston_.waitForFinished(StartWait)) {
            weston_.kill();
            weston_.waitForFinished();
        }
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

    // weston knows the window's surface, the game's own title bar and all. The game's area is
    // its lower part, as wide as the surface and in the game's proportions; the bar above it is
    // the window's frame.
    std::optional<Window> findWindow(qint64 pid) const override {
        const QByteArray graph = sceneGraph();
        // View 0 (role xdg_toplevel, PID 21709, ..., top-level window 'ZEPA GAME ' of ...):
        //     position: (537, 330) -> (983, 639)
        static const QRegularExpression view(QStringLiteral(
            R"(role xdg_toplevel, PID (\d+),[^\n]*?top-level window '([^\n]*)' )"
            R"(of [^\n]*\n\s*position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\))"));
        for (const QRegularExpressionMatch& m : view.globalMatch(QString::fromUtf8(graph))) {
            if (m.captured(1).toLongLong() != pid)
                continue;
            const QRect frame(QPoint(m.captured(3).toInt(), m.captured(4).toInt()) * scale_,
                              QPoint(m.captured(5).toInt(), m.captured(6).toInt()) * scale_ -
                                  QPoint(1, 1));
            const int height = frame.width() * S::Height / S::Width;
            if (frame.width() < S::Width || frame.height() < height)
                return std::nullopt;
            const QRect place(frame.left(), frame.bottom() - height + 1, frame.width(), height);
            // weston names no window by a number of its own; the process's serves.
            return Window{place, frame, m.captured(2), quint64(pid)};
        }
        return std::nullopt;
    }

    QRect screen() const override { return screen_; }

    // Keys go to the window that holds weston's keyboard focus: the game's, once it shows.
    bool type(const Window& /*window*/, const QString& keys) override {
        return run("xdotool", QStringList{"key"} + keys.split(' ', Qt::SkipEmptyParts)).has_value();
    }

    // As a player moves it: by dragging its title bar.
    bool moveWindow(const Window& window, QPoint topLeft) override {
        const QPoint grip(window.frame.left() + 8, (window.frame.top() + window.place.top()) / 2);
        if (!movePointer(grip) || !press(Button::Left))
            return false;
        // The game answers the press by asking weston to move the window; pointer motion before
        // weston has begun the move would be lost to it.
        QThread::msleep(300);
        const QPoint to = grip + topLeft - window.frame.topLeft();
        const bool moved = movePointer((grip + to) / 2) && movePointer(to);
        if (!release(Button::Left) || !moved)
            return false;
        return waitUntil(
            [&] {
                const std::optional<Window> now = findWindow(qint64(window.id));
                return now && now->frame.topLeft() == topLeft;
            },
            LongWait);
    }

    bool programsPlaceWindows() const override { return false; }

    QString fractionalScalesMissing() const override {
        return fractional_ ? QStringLiteral("weston scales its outputs by whole numbers only")
                           : QString();
    }

    std::vector<Closing> closings() const override {
        return {{"a click on the close button of the game's own title bar",
                 [](Desktop& desktop, const Window& window) {
                     const QRect bar(window.frame.topLeft(),
                                     QPoint(window.frame.right(), window.place.top() - 1));
                     const std::vector<QRect> ink = inkGroups(desktop.grab(bar));
                     if (ink.empty())
                         return false;
                     const QPoint on = bar.topLeft() + ink.back().center();
                     return desktop.movePointer(on) && desktop.press(Button::Left) &&
                            desktop.release(Button::Left);
                 }}};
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

    QString socket() const { return runtime_.filePath(QStringLiteral("wayland-zepa")); }

    void startWeston(QSize resolution) {
        const QString configuration = folder_.filePath(QStringLiteral("weston.ini"));
        QFile file(configuration);
        if (!file.open(QIODevice::WriteOnly) || file.write(Configuration) < 0) {
            problem_ = QStringLiteral("cannot write ") + configuration;
            return;
        }
        file.close();
        // weston 10 (Debian 12) knows only --use-pixman; later ones take --renderer.
        QProcess help;
        help.setProcessChannelMode(QProcess::MergedChannels);
        help.start(QStringLiteral("weston"), {"--help"});
        help.waitForFinished(StartWait);
        const bool renderers = help.readAll().contains("--renderer");
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert(QStringLiteral("DISPLAY"), display_name_);
        variables.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        variables.remove(QStringLiteral("WAYLAND_DISPLAY"));
        weston_.setProcessEnvironment(variables);
        weston_.setProcessChannelMode(QProcess::MergedChannels);
        weston_.setStandardOutputFile(folder_.filePath(QStringLiteral("weston.log")));
        // Its window is the whole X screen: the output in logical pixels, times the scale.
        weston_.start(QStringLiteral("weston"),
                      {"--config=" + configuration, "--backend=x11-backend.so",
                       renderers ? "--renderer=pixman" : "--use-pixman",
                       QStringLiteral("--width=%1").arg(resolution.width() / scale_),
                       QStringLiteral("--height=%1").arg(resolution.height() / scale_),
                       QStringLiteral("--scale=%1").arg(scale_), "--socket=wayland-zepa",
                       "--debug"});
        if (weston_.waitForStarted(StartWait) &&
            waitUntil(
                [&] {
                    // Its desktop is ready once the shell has put up the background; input
                    // that comes before may go nowhere.
                    return weston_.state() == QProcess::NotRunning ||
                           sceneGraph().contains("background for output");
                },
                StartWait) &&
            weston_.state() == QProcess::Running)
            return;
        QFile log(folder_.filePath(QStringLiteral("weston.log")));
        log.open(QIODevice::ReadOnly);
        problem_ = QStringLiteral("weston did not come up within %1 s: %2")
                       .arg(StartWait / 1000)
                       .arg(QString::fromLocal8Bit(log.readAll().right(2000)));
    }

    QRect screen_;
    int scale_;
    bool fractional_;
    QTemporaryDir runtime_;
    QProcess weston_;
};

} // namespace

std::unique_ptr<Desktop> Desktop::startWeston(const Options& options) {
    return std::make_unique<WestonDesktop>(options);
}

} // namespace zepa::e2e
