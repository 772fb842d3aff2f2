// The X11 desktop the end-to-end tests play on: windows read over xcb, openbox, the game.
#include "tests/x11/desktop.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace zepa::x11 {

namespace {

using Clock = std::chrono::steady_clock;

// How long a program may take to come up on a busy machine.
constexpr int StartMilliseconds = 20000;
// WM_NORMAL_HINTS: the flags for a minimum and a maximum size, and where those sizes stand.
constexpr quint32 MinimumSizeFlag = 1U << 4;
// Each flag says whether the client set that size. The size fields keep their place in the
// property either way, so a value counts only when its flag is on.
constexpr quint32 MaximumSizeFlag = 1U << 5;
// Indexes into the property read as 32-bit values: the flags stand at 0, the minimum width and
// height at 5 and 6, the maximum width and height at 7 and 8.
constexpr std::size_t MinimumSizeAt = 5;
constexpr std::size_t MaximumSizeAt = 7;
// The smallest title-bar button taken for one; smaller squares are frame corners.
constexpr int SmallestButton = 8;

// xcb replies are malloc'ed and freed by the caller.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
// Takes ownership of the reply. xcb hands back null when a request fails, for example for a window
// that is gone, so callers test the pointer before they read from it.
template <typename T> Reply<T> reply(T* raw) {
    return Reply<T>(raw, &std::free);
}

// Whether the process has ended, noticing it without an event loop.
bool ended(QProcess& process) {
    // The state is asked first because waitForFinished returns false for a process that is no
    // longer running. With a timeout of 0 it takes in an ending that has already happened, without
    // blocking.
    return process.state() == QProcess::NotRunning || process.waitForFinished(0);
}

// Means something only once the process has ended. The exit code is valid only after a normal
// exit, so a crash is told apart first.
QString howItEnded(const QProcess& process) {
    return process.exitStatus() == QProcess::CrashExit
               ? QStringLiteral("a crash")
               : QStringLiteral("exit status %1").arg(process.exitCode());
}

// A file that can't be opened, such as a log not yet created, reads as an empty string, so the
// error messages built from it still work.
QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll()).trimmed();
}

} // namespace

// Blocks the calling thread for up to 10 s without running its event loop. After a timeout it
// still returns whatever was printed so far, and the QProcess destructor then kills the helper.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // A helper that hangs says so: a test that then fails for want of its answer must not look
    // like a game that failed.
    if (!process.waitForFinished(10000))
        std::fprintf(stderr, "%s %s did not answer within 10 s\n", qPrintable(program),
                     qPrintable(arguments.join(' ')));
    // Only standard output is returned. Trimming drops the final line break, so a single-line
    // answer can be used as it is and no output becomes an empty string.
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

QString missingTools(const QStringList& programs) {
    static const std::map<QString, QString> packages = {{"xdotool", "xdotool"},
                                                        {"wmctrl", "wmctrl"},
                                                        {"xprop", "x11-utils"},
                                                        {"openbox", "openbox"}};
    QStringList missing;
    for (const QString& program : programs)
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            // A program that isn't in the table is reported with its own name as the package. A
            // missing xprop, for instance, gives "xprop is not installed (Debian package
            // x11-utils)".
            const auto package = packages.find(program);
            missing.append(
                QStringLiteral("%1 is not installed (Debian package %2)")
                    .arg(program, package == packages.end() ? program : package->second));
        }
    return missing.join(QStringLiteral("; "));
}

bool waitUntil(const std::function<bool()>& condition, int milliseconds) {
    // The steady clock keeps the time limit right when the system's clock is set during a test.
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    // The condition is asked before the time is looked at, so it is asked at least once even with
    // a limit of 0, and once more after a sleep that ran past the end. A slow condition isn't
    // interrupted and can make the whole wait longer than the limit.
    while (!condition()) {
        if (Clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Gives the processor to the game and the window manager between two questions instead of
        // spinning.
        QThread::msleep(10);
    }
    return true;
}

XServer::XServer() {
    int screenNumber = 0;
    // A null name makes xcb take the display from DISPLAY, which also gives the screen number.
    // xcb_connect returns an object even on failure, so the error has to be asked for. On failure
    // root_ stays 0.
    connection_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection_) != 0)
        return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // The setup lists the screens in order and offers no access by index: for a display of ":0.1"
    // the iterator takes one step. Checking rem keeps it from walking past the last screen.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem > 0)
        root_ = screens.data->root;
}

XServer::~XServer() {
    // Needed after a failed connection too, since xcb allocates an object for that as well.
    xcb_disconnect(connection_);
}

xcb_atom_t XServer::atom(const char* name) const {
    // The 0 is only_if_exists turned off: the server creates an atom it doesn't know yet, so
    // XCB_ATOM_NONE comes back only when the request itself failed.
    const auto answer = reply(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, std::uint16_t(std::strlen(name)), name),
        nullptr));
    return answer ? answer->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::vector<quint32> XServer::values(xcb_window_t window, const char* property,
                                     xcb_atom_t type) const {
    constexpr std::uint32_t Longest = 4096; // in 32-bit units; more than any property read here
    const auto answer = reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, atom(property), type, 0, Longest),
        nullptr));
    // A property that isn't set has format 0 and ends here. One of another type than asked for
    // comes back without data, so the caller gets an empty list in that case too.
    if (!answer || answer->format != 32)
        return {};
    const auto* begin = static_cast<const quint32*>(xcb_get_property_value(answer.get()));
    // The length is in bytes: 16 bytes make 4 values. They are copied into the vector because the
    // reply that holds them is freed on return.
    return {begin, begin + xcb_get_property_value_length(answer.get()) / 4};
}

std::optional<QRect> XServer::placeOnScreen(xcb_window_t window) const {
    const auto size =
        reply(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    // The position in a window's geometry is relative to its parent, which is the frame once a
    // window manager has wrapped the window. Translating the window's own point (0, 0) to the root
    // gives the place on the screen instead.
    const auto place = reply(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
    if (!size || !place)
        return std::nullopt;
    return QRect(place->dst_x, place->dst_y, size->width, size->height);
}

QRect XServer::screen() const {
    return placeOnScreen(root_).value_or(QRect());
}

// A window that can't be read gives a null rectangle, so a caller that has to notice this checks
// for an empty size.
QRect XServer::geometry(xcb_window_t window) const {
    return placeOnScreen(window).value_or(QRect());
}

QRect XServer::frameGeometry(xcb_window_t window) const {
    return frameAround(window, geometry(window));
}

QRect XServer::frameAround(xcb_window_t window, QRect client) const {
    const std::vector<quint32> extents = values(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    // Without exactly four values, as when no window manager has set the property, the client area
    // stands for the frame.
    if (extents.size() != 4)
        return client;
    // The extents come as left, right, top, bottom, while adjusted takes left, top, right, bottom.
    // With extents 1, 1, 20, 5, a client of 640x480 at (100, 120) gives a frame of 642x505 at (99,
    // 100). The conversion to int comes before the minus, which would wrap around on an unsigned
    // value.
    return client.adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
}

QStringList XServer::atomNames(xcb_window_t window, const char* property) const {
    QStringList names;
    for (const quint32 value : values(window, property, XCB_ATOM_ATOM)) {
        const auto name = reply(
            xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, value), nullptr));
        // An atom whose name can't be read is left out. The name in the reply has no terminating
        // zero, so its length is passed along.
        if (name)
            names.append(QString::fromLatin1(xcb_get_atom_name_name(name.get()),
                                             xcb_get_atom_name_name_length(name.get())));
    }
    return names;
}

XServer::SizeLimits XServer::sizeLimits(xcb_window_t window) const {
    const std::vector<quint32> hints = values(window, "WM_NORMAL_HINTS", XCB_ATOM_WM_SIZE_HINTS);
    SizeLimits limits;
    // The property must reach the maximum height at index 8, that is, hold at least 9 values. A
    // shorter one yields no limits at all, not even a minimum.
    if (hints.size() <= MaximumSizeAt + 1)
        return limits;
    if ((hints[0] & MinimumSizeFlag) != 0)
        limits.minimum = QSize(int(hints[MinimumSizeAt]), int(hints[MinimumSizeAt + 1]));
    if ((hints[0] & MaximumSizeFlag) != 0)
        limits.maximum = QSize(int(hints[MaximumSizeAt]), int(hints[MaximumSizeAt + 1]));
    return limits;
}

QString XServer::windowManager() const {
    // A window manager owns the screen's WM_S selection; an EWMH one names itself on the window
    // that _NET_SUPPORTING_WM_CHECK points to, which points to itself. A manager that has ended
    // may leave the root property behind, but never a live window that points to itself.
    const auto owner = reply(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, atom("WM_S0")), nullptr));
    if (!owner || owner->owner == XCB_NONE)
        return {};
    const std::vector<quint32> check = values(root_, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    // The window named by the root must carry the same property with its own id. If that window is
    // gone, the second read is empty and the comparison fails, which exposes a leftover root
    // property.
    if (check.size() != 1 || values(check[0], "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW) != check)
        return {};
    // The length of 256 counts 32-bit units, so up to 1024 bytes of the name are read.
    const auto name = reply(
        xcb_get_property_reply(connection_,
                               xcb_get_property(connection_, 0, check[0], atom("_NET_WM_NAME"),
                                                atom("UTF8_STRING"), 0, 256),
                               nullptr));
    if (!name)
        return {};
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name.get())),
                             xcb_get_property_value_length(name.get()));
}

// Climbs from parent to parent until the next one is the root. A window that no window manager has
// wrapped is its own top level, and so is one whose tree can't be read.
xcb_window_t XServer::topLevel(xcb_window_t window) const {
    for (;;) {
        const auto tree =
            reply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
        if (!tree || tree->parent == root_ || tree->parent == XCB_NONE)
            return window;
        window = tree->parent;
    }
}

std::vector<QRect> XServer::titleBarButtons(xcb_window_t window) const {
    const QRect client = geometry(window);
    const std::optional<QRect> frame = placeOnScreen(topLevel(window));
    std::vector<QRect> buttons;
    if (!frame)
        return buttons;
    // Walks the whole tree below the frame with a stack of its own. The client and its children
    // are visited too; the position test below keeps them out of the result.
    std::vector<xcb_window_t> pending{topLevel(window)};
    while (!pending.empty()) {
        const xcb_window_t parent = pending.back();
        pending.pop_back();
        const auto tree =
            reply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, parent), nullptr));
        if (!tree)
            continue;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const auto attributes = reply(xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, children[i]), nullptr));
            // A window is viewable only when all its ancestors are mapped, so nothing visible is
            // lost by not descending into one that isn't.
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            pending.push_back(children[i]);
            const std::optional<QRect> place = placeOnScreen(children[i]);
            // A button is a square of at least 8 pixels that lies inside the frame and ends above
            // the client area. With the client's top at 120, a 14x14 window at y 103 has its
            // bottom at 116 and counts; a 7x7 one doesn't.
            if (place && place->width() == place->height() && place->width() >= SmallestButton &&
                frame->contains(*place) && place->bottom() < client.top())
                buttons.push_back(*place);
        }
    }
    // The stack yields the windows in no useful order, so the order on the screen is made here.
    std::sort(buttons.begin(), buttons.end(),
              [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    return buttons;
}

Openbox::Openbox() {
    // The constructor reports failure through problem_ instead of throwing. Each early return
    // leaves a reason there, and the one successful path leaves it empty.
    if (problem_ = missingTools({"openbox"}); !problem_.isEmpty())
        return;
    // A window manager that an earlier test stopped lets go of the screen a moment after its
    // process ends.
    const XServer x;
    if (!waitUntil([&] { return x.windowManager().isEmpty(); }, StartMilliseconds)) {
        problem_ = QStringLiteral("another window manager runs: ") + x.windowManager();
        return;
    }
    // Debian's configuration as installed, whatever the user running the tests has set up.
    // openbox names itself the window manager as soon as it takes the screen, but it loads its
    // configuration, theme and fonts after that, and a window mapped in between is lost: it is
    // never managed and never shows (seen on first runs on fresh systems, where openbox starts
    // slowly). openbox runs its --startup command once it is ready for windows, so the tests
    // wait for that.
    const QString ready = folder_.filePath(QStringLiteral("ready"));
    // Channel mode and output file have to be set before the start. Both output streams then land
    // in the log that the failure message quotes.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setStandardOutputFile(folder_.filePath(QStringLiteral("openbox.log")));
    process_.start(QStringLiteral("openbox"),
                   {"--sm-disable", "--config-file", "/etc/xdg/openbox/rc.xml", "--startup",
                    QStringLiteral("touch %1").arg(ready)});
    if (!process_.waitForStarted(StartMilliseconds)) {
        problem_ = QStringLiteral("openbox did not start: ") + process_.errorString();
        return;
    }
    if (waitUntil(
            [&] {
                // An openbox that has ended also stops the wait, so a failed start is reported at
                // once instead of after 20 s. That is why the process is asked again before this
                // counts as success.
                return ended(process_) || (QFile::exists(ready) && x.windowManager() == "Openbox");
            },
            StartMilliseconds) &&
        !ended(process_))
        return;
    const QString log = readText(folder_.filePath(QStringLiteral("openbox.log")));
    // If openbox still runs but isn't ready, it is left running here and the destructor stops it.
    problem_ = ended(process_)
                   ? QStringLiteral("openbox ended with %1: %2").arg(howItEnded(process_), log)
                   : QStringLiteral("openbox did not take the screen and start within %1 s: %2")
                         .arg(StartMilliseconds / 1000)
                         .arg(log);
}

Openbox::~Openbox() {
    if (process_.state() == QProcess::NotRunning)
        return;
    // Asks it to end first, so it can let go of the screen, and kills it only when that takes too
    // long. The wait also keeps openbox from outliving folder_, which is destroyed before process_
    // and holds its log.
    process_.terminate();
    if (!process_.waitForFinished(StartMilliseconds)) {
        process_.kill();
        process_.waitForFinished();
    }
}

RunningGame::RunningGame(const QStringList& environment) {
    // The geometry is read only for a window that was found; otherwise both rectangles stay null
    // and problem() tells why.
    start(environment);
    if (found())
        readGeometry();
}

void RunningGame::start(const QStringList& environment) {
    if (problem_ = missingTools({"xdotool"}); !problem_.isEmpty()) {
        problem_ += QStringLiteral(": the test finds and plays the game's window with it");
        return;
    }
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Splits at the first "=" only, so "A=b=c" sets A to "b=c". These come after QT_QPA_PLATFORM
    // and can therefore replace it.
    for (const QString& variable : environment)
        variables.insert(variable.section('=', 0, 0), variable.section('=', 1));
    game_.setProcessEnvironment(variables);
    game_.setStandardOutputFile(QProcess::nullDevice());
    // A file rather than a pipe: the game can't block on a full pipe, and errorOutput can read the
    // text both while the game runs and after it has ended.
    game_.setStandardErrorFile(folder_.filePath(QStringLiteral("stderr.txt")));
    game_.start(QStringLiteral(ZEPA_GAME_BINARY), {});
    if (!game_.waitForStarted(StartMilliseconds)) {
        problem_ = QStringLiteral("the game (%1) did not start: %2")
                       .arg(QStringLiteral(ZEPA_GAME_BINARY), game_.errorString());
        return;
    }
    const auto end = Clock::now() + std::chrono::milliseconds(StartMilliseconds);
    for (;;) {
        // Asked before each search, so a game that dies early is reported with its exit status and
        // output instead of as a missing window.
        if (ended(game_)) {
            problem_ =
                QStringLiteral("the game ended with %1 before its window showed; it wrote: %2")
                    .arg(howItEnded(game_), errorOutput());
            return;
        }
        // The search may print several ids, one to a line; the first is taken.
        const QString id =
            run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(game_.processId()),
                            "--name", "^ZEPA GAME $"})
                .section('\n', 0, 0);
        if (!id.isEmpty()) {
            // A window_ other than 0 is what found() goes by, so the failing paths leave it at 0.
            window_ = id.toUInt();
            return;
        }
        // Looked at only after a search came back empty, so one more search follows the last
        // sleep.
        if (Clock::now() > end) {
            // Which of the search's conditions failed: the window may exist unmapped, or under
            // another process.
            QStringList found;
            // This search leaves out the process id and the visibility, so it also lists windows
            // that the one above may have passed over.
            for (const QString& id : run("xdotool", {"search", "--name", "^ZEPA GAME $"})
                                         .split('\n', Qt::SkipEmptyParts))
                found.append(id + ": " +
                             run("sh", {"-c",
                                        "xwininfo -id \"$0\" | grep -E 'Map State|Absolute'; "
                                        "xprop -id \"$0\" _NET_WM_PID WM_STATE",
                                        id})
                                 .simplified());
            // What the game and the window managers are doing: each thread's state and the
            // kernel function it waits in.
            const QString processes =
                run("sh", {"-c", "for t in /proc/[0-9]*/task/[0-9]*; do "
                                 "read -r c < $t/comm 2>/dev/null || continue; case $c in "
                                 "zepa-game|openbox|Xvfb|QXcb*|QDBus*|Q*Thread*) "
                                 "echo \"$t $c $(cut -d' ' -f3 $t/stat) $(cat $t/wchan)\";; "
                                 "esac; done"});
            // The last arg call fills in its four texts in one pass, so a "%" followed by a digit
            // in the game's output isn't taken for a marker.
            problem_ = QStringLiteral("the game runs, but no window named \"ZEPA GAME \" showed "
                                      "within %1 s (windows of that name in any state, of any "
                                      "process: [%2]; the window manager: [%3]; threads: [%4]); it "
                                      "wrote: %5")
                           .arg(StartMilliseconds / 1000)
                           .arg(found.join("; "), x_.windowManager(),
                                processes.split('\n').join("; "), errorOutput());
            return;
        }
        QThread::msleep(20);
    }
}

RunningGame::~RunningGame() {
    if (game_.state() == QProcess::NotRunning)
        return;
    // The game gets 5 s to end by itself before it is killed, so that no game window is left on
    // the screen for the next test.
    game_.terminate();
    if (!game_.waitForFinished(5000)) {
        game_.kill();
        game_.waitForFinished();
    }
}

void RunningGame::readGeometry() {
    // The frame is computed from the client area just read, so the two fit together even if the
    // window moves in between.
    geometry_ = x_.geometry(window_);
    frame_ = x_.frameAround(window_, geometry_);
}

bool RunningGame::waitForGeometry(const std::function<bool()>& condition, int milliseconds) {
    return waitUntil(
        [&] {
            // Reading before each question lets the condition use geometry(), frame() and size()
            // directly. After a timeout these hold the last values read.
            readGeometry();
            return condition();
        },
        milliseconds);
}

QImage RunningGame::screenshot() const {
    // Cuts the stored geometry_ out of the whole screen, so a window that has moved or changed
    // size needs readGeometry first. The conversion gives conditions one pixel format to compare,
    // whatever the screen uses.
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, geometry_.x(), geometry_.y(), geometry_.width(), geometry_.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage RunningGame::waitFor(const std::function<bool(const QImage&)>& condition,
                            int milliseconds) const {
    QImage shot;
    waitUntil(
        [&] {
            shot = screenshot();
            return condition(shot);
        },
        milliseconds);
    // The last picture is returned whether or not the condition held, so the caller checks it
    // again. After a timeout it shows what was wrong.
    return shot;
}

void RunningGame::clickAt(QPoint p) const {
    // Uses the stored position: with the client area at (100, 120), the point (10, 5) is clicked
    // at (110, 125). After a move, readGeometry has to come first.
    const QPoint on = geometry_.topLeft() + p;
    run("xdotool", {"mousemove", QString::number(on.x()), QString::number(on.y()), "click", "1"});
}

void RunningGame::parkPointer() const {
    const QRect screen = x_.screen();
    // Read anew rather than taken from frame_, so a window moved since the last readGeometry is
    // still avoided.
    const QRect frame = x_.frameGeometry(window_);
    // QRect's corners are pixels inside it: a screen 1280 wide has its right corners at x 1279. If
    // the frame covers all four, as a full-screen window does, the pointer stays where it is.
    for (const QPoint corner :
         {screen.topLeft(), screen.topRight(), screen.bottomLeft(), screen.bottomRight()})
        if (!frame.contains(corner)) {
            run("xdotool", {"mousemove", QString::number(corner.x()), QString::number(corner.y())});
            return;
        }
}

void RunningGame::key(const QString& keys) const {
    // A window manager gives the focus to the window it activates; without one, the test
    // gives the focus itself.
    const bool managed = !x_.windowManager().isEmpty();
    // With --sync xdotool returns only once the window is active or focused; without it the keys
    // could reach whichever window had the focus before.
    run("xdotool", {managed ? "windowactivate" : "windowfocus", "--sync", windowId()});
    // Each part becomes an argument of its own, pressed in order: "ctrl+plus Return" sends the
    // combination, then Return.
    run("xdotool", QStringList{"key"} + keys.split(' ', Qt::SkipEmptyParts));
}

bool RunningGame::waitForExit(int milliseconds) {
    // A game that has already ended counts as success; waitForFinished alone would return false
    // for it.
    return ended(game_) || game_.waitForFinished(milliseconds);
}

QString RunningGame::errorOutput() const {
    // Read from the file on each call, so a later call may return more while the game still runs.
    return readText(folder_.filePath(QStringLiteral("stderr.txt")));
}

} // namespace zepa::x11
