// The game driven from outside on any desktop: its process, its window, its pictures and input.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/driver.h"

#include "drawing/surface.h"

#include <QFile>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace zepa::e2e {

namespace {

using Clock = std::chrono::steady_clock;
using S = DrawingSurface;

// How long the game may take to show its window on a busy machine.
constexpr int StartWait = 20000;

// An empty list gives false, so a count without a skip argument covers its whole area.
// QRect::contains takes the edges in: a rectangle at (0, 0) of size 2 x 2 holds (1, 1) but not (2,
// 2).
bool inAny(std::initializer_list<QRect> rects, int column, int row) {
    return std::any_of(rects.begin(), rects.end(),
                       [=](const QRect& rect) { return rect.contains(column, row); });
}

// The exit code means something only after a normal exit, so the exit status is asked first.
QString howItEnded(const QProcess& process) {
    return process.exitStatus() == QProcess::CrashExit
               ? QStringLiteral("a crash")
               : QStringLiteral("exit status %1").arg(process.exitCode());
}

} // namespace

// Without an event loop, state() still says Running after the process has died; waitForFinished(0)
// takes in the news without blocking. It returns false for a process already known to be over,
// which is why state() is asked as well. A process that never started counts as ended.
bool ended(QProcess& process) {
    return process.state() == QProcess::NotRunning || process.waitForFinished(0);
}

void stop(QProcess& process, int milliseconds) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(milliseconds)) {
        process.kill();
        // kill() only sends the signal; this wait collects the process, so that it is gone when
        // the function returns.
        process.waitForFinished();
    }
}

bool startSessionBus(QProcess& bus, const QString& socket, int milliseconds) {
    bus.setStandardOutputFile(QProcess::nullDevice());
    bus.setStandardErrorFile(QProcess::nullDevice());
    // With --nofork the daemon stays this QProcess's own child, so ended() and stop() act on the
    // daemon itself.
    bus.start(QStringLiteral("dbus-daemon"),
              {"--session", "--nofork", "--nopidfile", "--address=unix:path=" + socket});
    // The socket's file appearing is the sign that the bus listens. A daemon that dies early ends
    // the wait at once, and the last look at the file tells that case from success.
    return bus.waitForStarted(milliseconds) &&
           waitUntil([&] { return ended(bus) || QFile::exists(socket); }, milliseconds) &&
           QFile::exists(socket);
}

std::optional<QByteArray> run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(LongWait)) {
        // A helper that hangs says so: a test that then fails for want of its answer must not
        // look like a game that failed.
        std::fprintf(stderr, "%s %s did not answer within %d s\n", qPrintable(program),
                     qPrintable(arguments.join(' ')), LongWait / 1000);
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    // A program that succeeds without printing gives an empty array, which callers can tell from
    // the nullopt of a failure.
    return process.readAllStandardOutput();
}

// The condition is tried before the clock is read, so even a limit of 0 gives it one try. The
// clock is read only between tries: a slow condition is never cut short and may overrun the limit.
bool waitUntil(const std::function<bool()>& condition, int milliseconds) {
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (Clock::now() > end)
            return false;
        QThread::msleep(10);
    }
    return true;
}

// The division rounds down, so both sides are checked against the whole factor. Were the surface
// 640 x 480, a picture of 1280 x 960 would give 2, while 1290 x 960 would also divide to 2 but
// fail the check. A null or misfitting picture leaves factor at 0, and valid() false.
Shot::Shot(QImage picture) : image(std::move(picture)) {
    const int f = image.width() / S::Width;
    if (f > 0 && image.width() == f * S::Width && image.height() == f * S::Height)
        factor = f;
}

// The mask drops the alpha byte, leaving 0xRRGGBB to compare with a Colour. At factor 3, surface
// pixel (10, 4) is read at device pixel (30, 12).
Colour Shot::at(int column, int row) const {
    return static_cast<Colour>(image.pixel(column * factor, row * factor) & 0xFFFFFFU);
}

Colour Shot::atUnits(int x, int y) const {
    return at(S::column(x), S::row(y));
}

bool Shot::blockIs(int column, int row, Colour colour) const {
    for (int dy = 0; dy < factor; ++dy)
        for (int dx = 0; dx < factor; ++dx)
            if (static_cast<Colour>(image.pixel(column * factor + dx, row * factor + dy) &
                                    0xFFFFFFU) != colour)
                return false;
    return true;
}

// QRect's right() and bottom() are the last column and row inside it, hence the <= in the loops. A
// pixel whose block mixes colours is not counted, even if its top-left device pixel passes the
// test.
int Shot::count(const QRect& area, const std::function<bool(Colour)>& test,
                std::initializer_list<QRect> skip) const {
    int n = 0;
    for (int r = area.top(); r <= area.bottom(); ++r)
        for (int c = area.left(); c <= area.right(); ++c)
            n += !inAny(skip, c, r) && test(at(c, r)) && blockIs(c, r, at(c, r));
    return n;
}

int Shot::count(const QRect& area, Colour colour) const {
    return count(area, [colour](Colour c) { return c == colour; });
}

int Shot::mismatches(const QImage& reference, std::initializer_list<QRect> skip,
                     const QRect& area) const {
    // The default area, a null QRect, stands for the whole surface.
    const QRect within = area.isNull() ? QRect(0, 0, S::Width, S::Height) : area;
    // A reference of the surface's own size holds one colour for each block; one of the shot's
    // size is held against it device pixel by device pixel.
    const bool fine = factor > 1 && reference.size() == image.size();
    const auto blockMatches = [&](int c, int r) {
        if (!fine)
            return blockIs(c, r, static_cast<Colour>(reference.pixel(c, r) & 0xFFFFFFU));
        // At factor 3, column 5 covers device columns 15 to 17. The exclusive or is zero where two
        // pixels agree, and the mask keeps a difference in alpha from counting.
        for (int y = r * factor; y < (r + 1) * factor; ++y)
            for (int x = c * factor; x < (c + 1) * factor; ++x)
                if ((image.pixel(x, y) ^ reference.pixel(x, y)) & 0xFFFFFFU)
                    return false;
        return true;
    };
    int n = 0;
    for (int r = within.top(); r <= within.bottom(); ++r)
        for (int c = within.left(); c <= within.right(); ++c)
            n += !inAny(skip, c, r) && !blockMatches(c, r);
    return n;
}

void save(const Shot& shot, const QString& name) {
    if (const QByteArray folder = qgetenv("ZEPA_SCREENSHOT_DIR"); !folder.isEmpty())
        shot.image.save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
}

Game::Game(Desktop& desktop, const QStringList& environment) : desktop_(desktop) {
    QProcessEnvironment variables = desktop.environment();
    // Only the first '=' splits a variable: "A=b=c" sets A to "b=c". These come after the
    // desktop's own variables and replace those of the same name.
    for (const QString& variable : environment)
        variables.insert(variable.section('=', 0, 0), variable.section('=', 1));
    process_.setProcessEnvironment(variables);
    process_.setStandardOutputFile(QProcess::nullDevice());
    // A file, unlike a pipe, cannot fill up and block the game while nobody reads, and
    // errorOutput() can read it from the start at any time, also after the game has ended.
    process_.setStandardErrorFile(folder_.filePath(QStringLiteral("stderr.txt")));
    process_.start(QStringLiteral(ZEPA_GAME_BINARY), {});
    if (!process_.waitForStarted(StartWait)) {
        problem_ = QStringLiteral("the game (%1) did not start: %2")
                       .arg(QStringLiteral(ZEPA_GAME_BINARY), process_.errorString());
        return;
    }
    const auto end = Clock::now() + std::chrono::milliseconds(StartWait);
    while (!refresh()) {
        // This call also keeps the process's state current; refresh() only reads that state and
        // would go on seeing Running.
        if (ended(process_)) {
            problem_ =
                QStringLiteral("the game ended with %1 before its window showed; it wrote: %2")
                    .arg(howItEnded(process_), errorOutput());
            return;
        }
        if (Clock::now() > end) {
            // The game's own text goes in last, so that a "%1" within it is not taken for a place
            // to fill.
            problem_ = QStringLiteral("the game runs, but its window did not show within %1 s; "
                                      "it wrote: %2")
                           .arg(StartWait / 1000)
                           .arg(errorOutput());
            return;
        }
        QThread::msleep(20);
    }
}

Game::~Game() {
    stop(process_, 5000);
    // The next program on the desktop is looked for once nothing of this one's window shows.
    if (window_)
        waitUntil([&] { return !desktop_.showsAnEndedWindow(); }, LongWait);
}

// When no window is found, window_ keeps the last one seen. found() therefore means that a window
// has shown at some time, and place() and frame() give its last known position; only the return
// value tells whether it shows now.
bool Game::refresh() {
    if (process_.state() != QProcess::Running)
        return false;
    std::optional<Desktop::Window> found = desktop_.findWindow(process_.processId());
    if (found)
        window_ = found;
    return found.has_value();
}

// The condition is asked only after a successful refresh(), so it never judges an outdated place.
bool Game::waitForPlace(const std::function<bool(const QRect&)>& condition, int milliseconds) {
    return waitUntil([&] { return refresh() && condition(place()); }, milliseconds);
}

Shot Game::shot() {
    refresh();
    return Shot(desktop_.grab(place()));
}

Shot Game::waitFor(const std::function<bool(const Shot&)>& condition, int milliseconds) {
    // Where the window stands is read again a few times a second, not for every picture: some
    // desktops take longer to tell it than to take the picture (nested mutter compares the whole
    // screen with the empty desktop), and the gauge shows some of its states for one tick of 30 ms
    // only, which pictures taken too slowly on a busy machine missed for seconds on end.
    constexpr auto PlaceAge = std::chrono::milliseconds(250);
    Shot last;
    // Set back by the full age, so that the first round reads the place before it takes a picture.
    auto placeRead = Clock::now() - PlaceAge;
    waitUntil(
        [&] {
            if (Clock::now() - placeRead >= PlaceAge) {
                refresh();
                placeRead = Clock::now();
            }
            last = Shot(desktop_.grab(place()));
            // valid() must come first: with a factor of 0, blockIs() compares nothing and answers
            // true for any colour.
            return last.valid() && condition(last);
        },
        milliseconds);
    // The last picture is returned even if time ran out, so the caller has to check it for what it
    // waited for.
    return last;
}

// Multiplying before dividing keeps fractional scales: in a window 1.5 times the surface's width,
// pixel 10 lands 15 from the left, where a whole-number ratio taken first would give 10. The
// width's ratio serves for both directions.
QPoint Game::onScreen(QPoint surfacePixel) const {
    return place().topLeft() + surfacePixel * place().width() / S::Width;
}

bool Game::moveTo(QPoint surfacePixel) {
    refresh();
    return desktop_.movePointer(onScreen(surfacePixel));
}

bool Game::click(QPoint surfacePixel, Button button) {
    return moveTo(surfacePixel) && desktop_.press(button) && desktop_.release(button);
}

bool Game::park() {
    // A pointer's picture hangs right of and below its hot spot; 48 pixels is more than any
    // cursor theme's default size.
    constexpr QSize PointerPicture(48, 48);
    refresh();
    const QRect screen = desktop_.screen();
    const QRect window = frame().adjusted(-2, -2, 2, 2);
    // The bottom-right corner comes first because the pointer's picture hangs off the screen
    // there, so only a window reaching that corner is in the way. At the top left of a screen
    // starting at (0, 0), the picture covers 0 to 47 each way, so with the margin of 2 a frame
    // must start at 50 or later in one direction. If the window is in the way at all four, the
    // pointer stays put.
    for (const QPoint corner :
         {screen.bottomRight(), screen.topLeft(), screen.topRight(), screen.bottomLeft()})
        if (!QRect(corner, PointerPicture).intersects(window))
            return desktop_.movePointer(corner);
    return false;
}

bool Game::type(const QString& keys) {
    refresh();
    return window_ && desktop_.type(*window_, keys);
}

std::optional<int> Game::waitForExit(int milliseconds) {
    // ended() goes first because waitForFinished() returns false for a process already known to be
    // over, which would read as still running.
    if (!ended(process_) && !process_.waitForFinished(milliseconds))
        return std::nullopt;
    if (process_.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return process_.exitCode();
}

QString Game::errorOutput() const {
    QFile file(folder_.filePath(QStringLiteral("stderr.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll()).trimmed();
}

QStringList Game::mappedFiles() const {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(process_.processId()));
    QStringList files;
    if (!maps.open(QIODevice::ReadOnly))
        return files;
    // Lines without a slash, such as those for the heap and the stack, name no file. A library is
    // usually mapped in several pieces, one line each, hence the removal of duplicates.
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (const qsizetype slash = line.indexOf('/'); slash >= 0)
            files.append(QString::fromLocal8Bit(line.mid(slash)));
    files.removeDuplicates();
    return files;
}

::testing::AssertionResult isUp(const Game& game) {
    if (game.found())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << game.problem().toStdString();
}

::testing::AssertionResult wroteNothing(const Game& game) {
    QStringList lines = game.errorOutput().split('\n', Qt::SkipEmptyParts);
    for (const QString& noise : game.desktop().toolNoise())
        lines.removeAll(noise);
    if (lines.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the game wrote: " << lines.join('\n').toStdString();
}

::testing::AssertionResult endsWithStatus0(Game& game) {
    const std::optional<int> status = game.waitForExit();
    // An empty optional never equals 0, so a game that hangs or crashes fails here too.
    if (status == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << (status ? "the game ended with exit status " + std::to_string(*status)
                      : std::string("the game still runs 15 s later, or a signal ended it"))
           << "; it wrote: " << game.errorOutput().toStdString();
}

} // namespace zepa::e2e
