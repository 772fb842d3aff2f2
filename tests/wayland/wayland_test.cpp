// End-to-end tests of the real game on a headless sway: a virtual pointer and wtype play it, and
// grim's screenshots are held against the picture the game paints for itself.
//
// Each test runs inside scripts/headless-sway.sh, which gives it a compositor of its own. The test
// program itself runs on Qt's offscreen platform, where it builds the game's window to know what
// the title and the result labels must look like, pixel for pixel; the game under test talks
// Wayland.
#include "drawing/surface.h"
#include "game/game_window.h"
#include "game/round.h"
#include "tests/as_seen.h"

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPalette>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>

namespace zepa {
namespace {

using Clock = std::chrono::steady_clock;
using S = DrawingSurface;
using namespace seen;
using std::chrono::milliseconds;

const QString AppId = QStringLiteral("io.github.zepagame.ZepaGame");

// How long a test waits for something it expects to see: generous, for a busy 2-core machine.
constexpr int LongWait = 15000;
// How long a whole jump may take: the highest arc is about 60 ticks of 80 ms.
constexpr int FlightWait = 20000;

// Places in the window's pixels at zoom 1.
constexpr QRect MainButton(24, 232, 137, 33);
constexpr QRect ExitButton(288, 232, 137, 33);
constexpr QRect LevelList(184, 168, 153, 20);
constexpr QRect ResultLabel(152, 120, 137, 15);
const QRect WholeSurface(0, 0, S::Width, S::Height);
// Two places on the main button far enough apart that a press on one and then on the other is
// never taken for a double-click.
constexpr QPoint ButtonLeftPart(40, 240);
constexpr QPoint ButtonRightPart(140, 250);

// A rectangle of drawing units as the pixels it covers.
QRect pixelsOf(int x1, int y1, int x2, int y2) {
    return QRect(QPoint(S::column(x1), S::row(y1)), QPoint(S::column(x2), S::row(y2)));
}

const QRect Field = pixelsOf(200, 200, 6500, 3650);
const QRect Gauge = pixelsOf(2800, 3800, 6350, 4300);
constexpr int GaugeSegments = 18;
QRect gaugeSegment(int k) {
    return pixelsOf(2800 + 200 * k, 3800, 2950 + 200 * k, 4300);
}
// The jumper where it stands when a round starts, on the start block.
const QRect StartingJumper = pixelsOf(380, 3060, 420, 3100);
// Right of the jumper's first place, where its first step in any launch is drawn; no platform
// can lie there, so the band is white until the jumper moves.
const QRect FirstStepBand = pixelsOf(440, 200, 480, 3090);

// Runs a program to its end; its standard output, or nothing if it failed.
std::optional<QByteArray> run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(LongWait) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

QJsonDocument swaymsg(const QString& type) {
    return QJsonDocument::fromJson(run("swaymsg", {"-r", "-t", type}).value_or(QByteArray()));
}

// The one output in the layout's logical pixels.
QRect outputPlace() {
    const QJsonObject rect = swaymsg("get_outputs").array().at(0).toObject()["rect"].toObject();
    return QRect(rect["x"].toInt(), rect["y"].toInt(), rect["width"].toInt(),
                 rect["height"].toInt());
}

// The game's window as sway has it: the client area in logical pixels and the window's title.
struct WindowNode {
    QRect place;
    QString title;
};

std::optional<WindowNode> findWindow(const QJsonObject& node) {
    if (node["app_id"].toString() == AppId) {
        const QJsonObject outer = node["rect"].toObject(), inner = node["window_rect"].toObject();
        const QRect place(outer["x"].toInt() + inner["x"].toInt(),
                          outer["y"].toInt() + inner["y"].toInt(), inner["width"].toInt(),
                          inner["height"].toInt());
        if (!place.isEmpty())
            return WindowNode{place, node["name"].toString()};
    }
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node[children].toArray())
            if (std::optional<WindowNode> found = findWindow(child.toObject()))
                return found;
    return std::nullopt;
}

// Whether a surface pixel lies in any of the rectangles.
bool inAny(std::initializer_list<QRect> rects, int column, int row) {
    return std::any_of(rects.begin(), rects.end(),
                       [=](const QRect& rect) { return rect.contains(column, row); });
}

// A screenshot of the window's client area in device pixels. Each surface pixel is a square
// block of `factor` device pixels a side: the zoom times the output's scale.
struct Shot {
    QImage image;
    int factor = 0;

    explicit Shot(QImage picture) : image(std::move(picture)) {
        const int f = image.width() / S::Width;
        if (f > 0 && image.width() == f * S::Width && image.height() == f * S::Height)
            factor = f;
    }
    bool valid() const { return factor > 0; }

    // The colour of a surface pixel, read at its block's top-left device pixel.
    Colour at(int column, int row) const {
        return static_cast<Colour>(image.pixel(column * factor, row * factor) & 0xFFFFFFU);
    }
    Colour atUnits(int x, int y) const { return at(S::column(x), S::row(y)); }
    // Whether every device pixel of the surface pixel's block has the given colour.
    bool blockIs(int column, int row, Colour colour) const {
        for (int dy = 0; dy < factor; ++dy)
            for (int dx = 0; dx < factor; ++dx)
                if (static_cast<Colour>(image.pixel(column * factor + dx, row * factor + dy) &
                                        0xFFFFFFU) != colour)
                    return false;
        return true;
    }
    // How many surface pixels of the area, outside the skipped rectangles, satisfy the test.
    int count(const QRect& area, const std::function<bool(Colour)>& test,
              std::initializer_list<QRect> skip = {}) const {
        int n = 0;
        for (int r = area.top(); r <= area.bottom(); ++r)
            for (int c = area.left(); c <= area.right(); ++c)
                n += !inAny(skip, c, r) && test(at(c, r)) && blockIs(c, r, at(c, r));
        return n;
    }
    int count(const QRect& area, Colour colour) const {
        return count(area, [colour](Colour c) { return c == colour; });
    }
    // How many surface pixels outside the skipped rectangles differ from the reference picture
    // anywhere in their block.
    int mismatches(const QImage& reference, std::initializer_list<QRect> skip = {},
                   const QRect& area = WholeSurface) const {
        int n = 0;
        for (int r = area.top(); r <= area.bottom(); ++r)
            for (int c = area.left(); c <= area.right(); ++c)
                n += !inAny(skip, c, r) &&
                     !blockIs(c, r, static_cast<Colour>(reference.pixel(c, r) & 0xFFFFFFU));
        return n;
    }
};

// Whether a colour is one that smoothed letters of the one colour give on the other: each
// channel the same share of the way from the background to the text, give or take 2.
bool textShade(Colour c, Colour background, Colour text) {
    const auto channel = [](Colour v, int shift) { return (v >> shift) & 0xFF; };
    int widest = 16;
    for (const int shift : {8, 0})
        if (std::abs(channel(text, shift) - channel(background, shift)) >
            std::abs(channel(text, widest) - channel(background, widest)))
            widest = shift;
    const int span = channel(text, widest) - channel(background, widest);
    const double share =
        span == 0 ? 0.0 : double(channel(c, widest) - channel(background, widest)) / span;
    if (share < 0.0 || share > 1.0)
        return false;
    for (const int shift : {16, 8, 0}) {
        const double expected = channel(background, shift) +
                                share * (channel(text, shift) - channel(background, shift));
        if (std::abs(expected - channel(c, shift)) > 2.0)
            return false;
    }
    return true;
}

// Keeps a picture where a developer can look at it, when ZEPA_SCREENSHOT_DIR names a folder.
void save(const Shot& shot, const QString& name) {
    if (const QByteArray folder = qgetenv("ZEPA_SCREENSHOT_DIR"); !folder.isEmpty())
        shot.image.save(QString::fromLocal8Bit(folder) + "/wayland-" + name + ".png");
}

// The game's own pictures, painted by its window on the offscreen platform.
struct Reference {
    QImage title;
    Colour buttonFace = 0;
    QImage gameOver;        // a round that ended in a fall
    QImage congratulations; // a round that reached the goal

    static const Reference& get() {
        static const Reference reference;
        return reference;
    }

private:
    Reference() {
        const Form1 window(1, Form1::Clock::Manual);
        title = window.surface().image().copy();
        buttonFace = static_cast<Colour>(title.pixel(0, 0) & 0xFFFFFFU);
        // Full-strength jumps end in a fall; jumps of middling strength reach the goal on some
        // courses.
        gameOver = roundEndingWith(1, GaugeSegments, Label2);
        for (std::uint64_t seed = 1; seed < 1000 && congratulations.isNull(); ++seed)
            congratulations = roundEndingWith(seed, 10, Label3);
    }

    // Plays a round on the game's window with every jump charged for the same number of gauge
    // ticks; its last picture if the round ends with the wanted result label.
    static QImage roundEndingWith(std::uint64_t seed, int ticks, GameLabel wanted) {
        Form1 game(seed, Form1::Clock::Manual);
        game.Command1_Click(); // START
        for (int jump = 0; jump < 50 && game.round().GameState != GameStateValue::Finished;
             ++jump) {
            game.Command1_Click(); // JUMP: the gauge starts
            for (int tick = 0; tick < ticks; ++tick)
                game.Timer1_Timer();
            game.Command1_MouseDown();
            game.Command1_MouseUp();
            for (int tick = 0; tick < 1000 && game.round().GameState == GameStateValue::Flying;
                 ++tick)
                game.Timer2_Timer();
        }
        if (!game.surface().isLabelVisible(wanted))
            return {};
        return game.surface().image().copy();
    }
};

// How many gauge segments are lit, if the gauge shows what it may: segments lit from the left
// without a hole, everything else in the gauge area the button face.
std::optional<int> litSegments(const Shot& shot) {
    const Colour face = Reference::get().buttonFace;
    int lit = 0;
    while (lit < GaugeSegments && shot.count(gaugeSegment(lit), YellowSegment) ==
                                      gaugeSegment(lit).width() * gaugeSegment(lit).height())
        ++lit;
    const int yellow = shot.count(Gauge, YellowSegment);
    int expectedYellow = 0;
    for (int k = 0; k < lit; ++k)
        expectedYellow += gaugeSegment(k).width() * gaugeSegment(k).height();
    const int area = Gauge.width() * Gauge.height();
    if (yellow != expectedYellow || shot.count(Gauge, face) != area - yellow)
        return std::nullopt;
    return lit;
}

// Whether the jumper has left its first place: its colours right of it, in the first step's band.
bool launched(const Shot& shot) {
    return shot.count(FirstStepBand, [](Colour c) { return c == Navy || c == Red; }) > 0;
}

// Which result label the window shows, pixel for pixel as the game paints it; none while the
// label area shows anything else.
std::optional<GameLabel> result(const Shot& shot) {
    const Reference& reference = Reference::get();
    if (shot.mismatches(reference.gameOver, {}, ResultLabel) == 0)
        return Label2;
    if (shot.mismatches(reference.congratulations, {}, ResultLabel) == 0)
        return Label3;
    return std::nullopt;
}

// A pointer device of its own, moved and clicked in the layout's logical pixels.
class Pointer {
public:
    Pointer() {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(ZEPA_VIRTUAL_POINTER, {});
        process_.waitForStarted();
    }
    Pointer(const Pointer&) = delete;
    Pointer& operator=(const Pointer&) = delete;
    ~Pointer() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(3000))
            process_.kill();
    }

    // Sends commands in one go, so that they follow each other as fast as the helper can send
    // them, and waits until the compositor has taken them all.
    bool send(const QStringList& commands) {
        process_.write((commands.join('\n') + '\n').toUtf8());
        const auto end = Clock::now() + milliseconds(LongWait);
        for (qsizetype answered = 0; answered < commands.size(); ++answered) {
            while (!process_.canReadLine() && Clock::now() < end)
                process_.waitForReadyRead(100);
            if (!process_.canReadLine() || process_.readLine().trimmed() != "ok")
                return false;
        }
        return true;
    }
    bool send(const QString& command) { return send(QStringList{command}); }
    bool move(QPoint p) { return send(QStringLiteral("move %1 %2").arg(p.x()).arg(p.y())); }

private:
    QProcess process_;
};

// One virtual keyboard stays for the whole test: without it, every wtype call would make the
// seat's keyboard come and go, and the game could attach to it too late for the key.
class Keyboard {
public:
    Keyboard() {
        constexpr int AnHour = 3600000;
        keepAlive_.start("wtype", {"-s", QString::number(AnHour)});
        keepAlive_.waitForStarted();
    }
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;
    ~Keyboard() {
        keepAlive_.kill();
        keepAlive_.waitForFinished(3000);
    }

    // Types with wtype's arguments, for example {"-M", "ctrl", "-k", "plus", "-m", "ctrl"}.
    bool type(const QStringList& keys) { return run("wtype", keys).has_value(); }

private:
    QProcess keepAlive_;
};

// The real game, started against the test's compositor.
class Game {
public:
    Game() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "wayland");
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(ZEPA_GAME_BINARY, {});
        process_.waitForStarted();
        const auto end = Clock::now() + milliseconds(LongWait);
        while (!refresh() && process_.state() == QProcess::Running && Clock::now() < end)
            QThread::msleep(20);
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;
    ~Game() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000))
                process_.kill();
        }
    }

    // Reads the window's place and title again; false while it has none.
    bool refresh() {
        const std::optional<WindowNode> node = findWindow(swaymsg("get_tree").object());
        if (node)
            node_ = *node;
        return node.has_value();
    }
    bool found() const { return !node_.place.isEmpty(); }
    QRect place() const { return node_.place; }
    QString title() const { return node_.title; }
    QProcess& process() { return process_; }

    // Where a surface pixel of the window lies in the layout, whatever the zoom.
    QPoint onScreen(QPoint surfacePixel) const {
        return node_.place.topLeft() + surfacePixel * node_.place.width() / S::Width;
    }

    // The window's client area now. Its place is read afresh each time: sway may still be
    // placing a new window, and it moves one that a test moves.
    Shot shot() {
        refresh();
        const QRect p = node_.place;
        const QString geometry =
            QStringLiteral("%1,%2 %3x%4").arg(p.x()).arg(p.y()).arg(p.width()).arg(p.height());
        return Shot(
            QImage::fromData(run("grim", {"-g", geometry, "-t", "ppm", "-"}).value_or(QByteArray()),
                             "PPM")
                .convertToFormat(QImage::Format_RGB32));
    }

    // Takes screenshots until one satisfies the condition, for at most the given time.
    Shot waitFor(const std::function<bool(const Shot&)>& condition, int wait = LongWait) {
        const auto end = Clock::now() + milliseconds(wait);
        Shot last = shot();
        while (!(last.valid() && condition(last)) && Clock::now() < end) {
            QThread::msleep(10);
            last = shot();
        }
        return last;
    }

    // Waits until the window has the given size in logical pixels.
    bool waitForSize(QSize size) {
        const auto end = Clock::now() + milliseconds(LongWait);
        while (!(refresh() && place().size() == size) && Clock::now() < end)
            QThread::msleep(20);
        return place().size() == size;
    }

    std::optional<int> waitForExit() {
        if (!process_.waitForFinished(LongWait) || process_.exitStatus() != QProcess::NormalExit)
            return std::nullopt;
        return process_.exitCode();
    }

private:
    QProcess process_;
    WindowNode node_;
};

// The game's window on a compositor of its own, with a pointer and a keyboard to play it.
class Wayland : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"swaymsg", "grim", "wtype"})
            ASSERT_FALSE(QStandardPaths::findExecutable(tool).isEmpty()) << tool << " is missing";
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("SWAYSOCK"))
            << "run this test through scripts/headless-sway.sh";
        output_ = outputPlace();
        ASSERT_FALSE(output_.isEmpty()) << "sway shows no output";
        game.emplace();
        ASSERT_TRUE(game->found()) << "no window with app_id " << AppId.toStdString();
    }

    // Moves the pointer off the window: sway paints it into every screenshot. Its picture hangs
    // right of and below its hot spot, so the bottom-right corner of the screen hides it best.
    void park() {
        constexpr QSize PointerPicture(48, 48); // larger than any cursor theme's default
        game->refresh();
        const QRect window = game->place().adjusted(-2, -2, 2, 2);
        for (const QPoint corner :
             {output_.bottomRight(), output_.topLeft(), QPoint(output_.right(), output_.top()),
              QPoint(output_.left(), output_.bottom())})
            if (!QRect(corner, PointerPicture).intersects(window)) {
                ASSERT_TRUE(pointer.move(corner));
                return;
            }
        FAIL() << "no corner of the screen lies clear of the window";
    }

    void clickOn(QPoint surfacePixel, const QString& button = "left") {
        ASSERT_TRUE(pointer.move(game->onScreen(surfacePixel)));
        ASSERT_TRUE(pointer.send("click " + button));
    }

    static int titleMismatches(const Shot& shot) {
        return shot.mismatches(Reference::get().title, {MainButton, ExitButton, LevelList});
    }

    // Waits for the title with the pointer off the window: every surface pixel not under a
    // control as the game paints it.
    Shot waitForTitle() {
        park();
        return game->waitFor([](const Shot& s) { return titleMismatches(s) == 0; });
    }

    static bool courseShown(const Shot& s) {
        return s.atUnits(300, 3400) == DarkGreen && s.atUnits(3000, 500) == White;
    }

    // Starts a round with the mouse and waits for the course, the pointer off the window.
    Shot startRound() {
        waitForTitle();
        clickOn(ButtonRightPart);
        park();
        return game->waitFor(courseShown);
    }

    // Charges from Resting with a click on JUMP and waits for the gauge to run.
    Shot startCharging(QPoint at = ButtonLeftPart) {
        clickOn(at);
        return game->waitFor([](const Shot& s) { return litSegments(s).value_or(0) > 0; });
    }

    QRect output_;
    Pointer pointer;   // before the game, so that the game finds a pointer on the seat
    Keyboard keyboard; // likewise a keyboard
    std::optional<Game> game;
};

TEST_F(Wayland, TheTitleIsTheGamesOwnPicture) {
    EXPECT_EQ(game->title(), "ZEPA GAME ");
    EXPECT_EQ(game->place().size(), QSize(446, 277));
    const Shot title = waitForTitle();
    save(title, "title");
    ASSERT_EQ(title.factor, 1);
    EXPECT_EQ(titleMismatches(title), 0);
    // What a player sees, whatever the game paints for itself: the labels' letters in the
    // system button-text colour on the button face, and nothing else around the controls.
    const Colour face = title.at(0, 0);
    const auto text = static_cast<Colour>(
        QGuiApplication::palette().color(QPalette::ButtonText).rgb() & 0xFFFFFFU);
    EXPECT_EQ(title.count(WholeSurface, [&](Colour c) { return !textShade(c, face, text); },
                          {MainButton, ExitButton, LevelList}),
              0);
    EXPECT_GT(title.count(WholeSurface, [&](Colour c) { return c == text; }), 500);
}

// The game draws no OpenGL. sway draws window frames itself, so nothing in the game needs Qt's
// OpenGL buffer integration, which would bring Mesa and LLVM along: some 50 MB for nothing.
TEST_F(Wayland, TheGameLoadsNoOpenGLItDoesNotDraw) {
    waitForTitle();
    QFile maps(QStringLiteral("/proc/%1/maps").arg(game->process().processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly)) << "the game's memory map cannot be read";
    std::set<QString> loaded;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
        if (line.contains('/') &&
            (path.contains("libEGL_mesa") || path.contains("libLLVM") || path.endsWith("_dri.so")))
            loaded.insert(path);
    }
    EXPECT_TRUE(loaded.empty())
        << "loaded: " << QStringList(loaded.begin(), loaded.end()).join(", ").toStdString();
}

TEST_F(Wayland, ExitEndsTheProgramWithStatus0) {
    waitForTitle();
    clickOn(ExitButton.center());
    EXPECT_EQ(game->waitForExit(), std::optional<int>(0))
        << "nullopt: the program did not end within 15 s, or a signal ended it";
}

// The program's end races with Qt's Wayland teardown, so the close is tried on a few games in a
// row: one that hangs on the way out shows within them.
TEST_F(Wayland, ClosingTheWindowThroughTheCompositorEndsTheProgramWithStatus0) {
    constexpr int Games = 5;
    for (int attempt = 0; attempt < Games; ++attempt) {
        SCOPED_TRACE(attempt);
        if (attempt > 0)
            game.emplace();
        ASSERT_TRUE(game->found());
        waitForTitle();
        // sway asks the window to close, as its close box or a key binding would.
        ASSERT_TRUE(run("swaymsg", {QStringLiteral("[app_id=\"^%1$\"] kill").arg(AppId)}));
        ASSERT_EQ(game->waitForExit(), std::optional<int>(0))
            << "nullopt: the program did not end within 15 s, or a signal ended it";
    }
}

// What every course shows when a round starts: the button face around a white field, the start
// and goal blocks, platforms, and the jumper on the start block.
void expectFreshCourse(const Shot& course) {
    const Colour face = Reference::get().buttonFace;
    EXPECT_EQ(
        course.count(WholeSurface, [face](Colour c) { return c != face; }, {Field, MainButton}), 0);
    const std::set<Colour> gameColours = {White, DarkGreen, Lime, Magenta, Navy, Red};
    EXPECT_EQ(course.count(Field, [&](Colour c) { return gameColours.count(c) == 0; }), 0);
    const QRect topRow(Field.left(), Field.top(), Field.width(), 1);
    EXPECT_EQ(course.count(topRow, White), topRow.width());
    const QRect& jumper = StartingJumper;
    const QRect startBlock = pixelsOf(270, 3100, 520, 3650);
    EXPECT_EQ(course.count(startBlock, [](Colour c) { return c == DarkGreen; }, {jumper}),
              startBlock.width() * startBlock.height() -
                  startBlock.intersected(jumper).width() * startBlock.intersected(jumper).height());
    const QRect goal = pixelsOf(6120, 3100, 6370, 3650);
    EXPECT_EQ(course.count(goal, Magenta), goal.width() * goal.height());
    EXPECT_GT(course.count(Field, Lime), 1000);
    const int jumperArea = jumper.width() * jumper.height();
    EXPECT_TRUE(course.count(jumper, Navy) == jumperArea ||
                course.count(jumper, Red) == jumperArea);
}

TEST_F(Wayland, AWholeRoundWithTheMouseEndsInGameOverAndReturnBringsBackTheTitle) {
    const QRect& jumper = StartingJumper;
    const int jumperArea = jumper.width() * jumper.height();
    const auto jumperIs = [&](Colour colour) {
        return [=](const Shot& s) { return s.count(jumper, colour) == jumperArea; };
    };
    // Full-strength jumps always end in a fall; a press that comes late charges again from the
    // left, and a few rounds then reach the goal instead. Another round is played then.
    std::optional<GameLabel> end;
    for (int round = 0; round < 3 && end != Label2; ++round) {
        SCOPED_TRACE(round);
        const Shot course = startRound();
        ASSERT_TRUE(courseShown(course));
        save(course, "course");
        expectFreshCourse(course);
        // The jumper blinks where it stands.
        EXPECT_TRUE(jumperIs(Red)(game->waitFor(jumperIs(Red))));
        EXPECT_TRUE(jumperIs(Navy)(game->waitFor(jumperIs(Navy))));

        end.reset();
        for (int jump = 0; jump < 12 && !end; ++jump) {
            SCOPED_TRACE(jump);
            // JUMP: the gauge fills from the left, segment by segment, and starts again. The
            // pointer stays on the button, clear of the field and the gauge. The press goes out
            // when 16 or 17 of the 18 segments show: it reaches the game a tick or two later,
            // near full strength, where a press after the last segment would find the gauge
            // starting again from the left.
            std::set<int> seen = {litSegments(startCharging()).value_or(-1)};
            int malformed = 0;
            const auto nearlyFull = [](std::optional<int> lit) {
                return lit.value_or(0) >= GaugeSegments - 2 && lit.value_or(0) < GaugeSegments;
            };
            const Shot strong = game->waitFor([&](const Shot& s) {
                const std::optional<int> lit = litSegments(s);
                malformed += !lit.has_value();
                seen.insert(lit.value_or(-1));
                return nearlyFull(lit);
            });
            EXPECT_EQ(malformed, 0);
            ASSERT_TRUE(nearlyFull(litSegments(strong)));
            EXPECT_GE(seen.size(), 2U) << "the gauge did not grow";
            // The launch: a press and its release.
            ASSERT_TRUE(pointer.send({"press left", "release left"}));
            if (jump == 0) {
                EXPECT_TRUE(launched(game->waitFor(launched)));
            }
            // A landing clears the gauge; a fall or the goal shows its result label.
            const Shot landed = game->waitFor(
                [](const Shot& s) { return result(s).has_value() || litSegments(s) == 0; },
                FlightWait);
            end = result(landed);
            if (!end) {
                ASSERT_EQ(litSegments(landed), 0) << "the jump did not end";
            }
        }
        ASSERT_TRUE(end.has_value()) << "twelve jumps without reaching an end";
        // The trail: the first jump's first square is still there, in flight Blue.
        const Shot finished = game->shot();
        save(finished, "result");
        EXPECT_GE(finished.count(FirstStepBand, Navy), 4);
        EXPECT_EQ(result(finished), end);

        // RETURN: the title again, pixel for pixel.
        clickOn(ButtonLeftPart);
        const Shot title = waitForTitle();
        EXPECT_EQ(titleMismatches(title), 0);
    }
    EXPECT_EQ(end, std::optional<GameLabel>(Label2));
}

TEST_F(Wayland, TheRightButtonLaunches) {
    ASSERT_TRUE(courseShown(startRound()));
    startCharging();
    ASSERT_TRUE(pointer.send({"press right", "release right"}));
    EXPECT_TRUE(launched(game->waitFor(launched)));
}

TEST_F(Wayland, APressAtDoubleClickSpeedLaunches) {
    ASSERT_TRUE(courseShown(startRound()));
    // JUMP, and at once another click at the same place: Qt takes its press for a double-click.
    ASSERT_TRUE(pointer.move(game->onScreen(ButtonLeftPart)));
    ASSERT_TRUE(pointer.send({"click left", "click left"}));
    EXPECT_TRUE(launched(game->waitFor(launched)));
}

TEST_F(Wayland, SpaceStartsAndChargesButNeverLaunches) {
    waitForTitle();
    // The main button has the focus: Space clicks it.
    ASSERT_TRUE(keyboard.type({"-k", "space"}));
    ASSERT_TRUE(courseShown(game->waitFor(courseShown))) << "Space did not start a round";
    ASSERT_TRUE(keyboard.type({"-k", "space"}));
    ASSERT_GT(litSegments(game->waitFor([](const Shot& s) {
                  return litSegments(s).value_or(0) > 0;
              })).value_or(0),
              0)
        << "Space did not start the gauge";
    // Charging: Space clicks the button again, and nothing may fly. The gauge goes round twice
    // while the test watches.
    ASSERT_TRUE(keyboard.type({"-k", "space"}));
    int wraps = 0, previous = 0;
    bool flew = false;
    game->waitFor([&](const Shot& s) {
        flew = flew || launched(s);
        const int lit = litSegments(s).value_or(0);
        wraps += lit < previous;
        previous = lit;
        return flew || wraps >= 2;
    });
    EXPECT_FALSE(flew) << "Space launched the jumper";
    EXPECT_GE(wraps, 2);
    // Still charging: the mouse launches.
    clickOn(ButtonLeftPart);
    EXPECT_TRUE(launched(game->waitFor(launched)));
}

TEST_F(Wayland, ZoomKeysMagnifyTheWholeWindowWithinTheScreen) {
    ASSERT_EQ(output_.size(), QSize(1024, 768));
    waitForTitle();
    const QStringList zoomIn = {"-M", "ctrl", "-k", "plus", "-m", "ctrl"};
    ASSERT_TRUE(keyboard.type(zoomIn));
    ASSERT_TRUE(game->waitForSize(QSize(892, 554)));
    // sway keeps the window's top-left corner where it was, so the larger window reaches past
    // the screen's edge; the test brings it into view as a player would.
    ASSERT_TRUE(
        run("swaymsg", {QStringLiteral("[app_id=\"^%1$\"] move position center").arg(AppId)}));
    ASSERT_TRUE(game->refresh());
    const Shot zoomed = waitForTitle();
    save(zoomed, "zoom2");
    EXPECT_EQ(zoomed.factor, 2);
    EXPECT_EQ(titleMismatches(zoomed), 0) << "not every pixel a sharp 2 x 2 block";

    // Zoom 3 would be 1338 pixels wide: Ctrl+Plus stays at 2, and Ctrl+Minus goes back to 1.
    ASSERT_TRUE(keyboard.type({"-M", "ctrl", "-k", "plus", "-k", "minus", "-m", "ctrl"}));
    ASSERT_TRUE(game->waitForSize(QSize(446, 277))) << "Ctrl+Plus went past the zoom that fits";
    EXPECT_EQ(titleMismatches(waitForTitle()), 0);

    // Ctrl+0 goes back to 1 from any zoom.
    ASSERT_TRUE(keyboard.type(zoomIn));
    ASSERT_TRUE(game->waitForSize(QSize(892, 554)));
    ASSERT_TRUE(keyboard.type({"-M", "ctrl", "-k", "0", "-m", "ctrl"}));
    ASSERT_TRUE(game->waitForSize(QSize(446, 277)));
    EXPECT_EQ(titleMismatches(waitForTitle()), 0);
}

TEST_F(Wayland, AtScale2TheWindowShowsExactBlocksAndCtrlPlusDoesNotGrowIt) {
    ASSERT_EQ(output_.size(), QSize(512, 384)) << "run at output scale 2 on 1024 x 768";
    EXPECT_EQ(game->place().size(), QSize(446, 277));
    const Shot title = waitForTitle();
    save(title, "scale2");
    ASSERT_EQ(title.factor, 2);
    EXPECT_EQ(titleMismatches(title), 0);

    // Zoom 2 would be 892 logical pixels wide on a 512-pixel screen. The Space after Ctrl+Plus
    // starts a round, so once the course shows, the zoom key has been handled too.
    ASSERT_TRUE(keyboard.type({"-M", "ctrl", "-k", "plus", "-m", "ctrl", "-k", "space"}));
    const Shot course = game->waitFor(courseShown);
    ASSERT_TRUE(game->refresh());
    EXPECT_EQ(game->place().size(), QSize(446, 277)) << "Ctrl+Plus grew the window past the screen";
    ASSERT_TRUE(courseShown(course));
    EXPECT_EQ(course.factor, 2);
    expectFreshCourse(course);
}

} // namespace
} // namespace zepa
