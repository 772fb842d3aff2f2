// End-to-end test: starts the real game on an X server, plays it with the pointer and checks the
// screen.
#include "drawing/surface.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>

namespace zepa {
namespace {

using Clock = std::chrono::steady_clock;
using S = DrawingSurface;

// Runs a helper program such as xdotool and returns what it printed.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// The game as a separate process, seen from outside as a player sees it.
class RunningGame {
public:
    RunningGame() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        game_.setProcessEnvironment(env);
        game_.start(ZEPA_GAME_BINARY, {});
        game_.waitForStarted();
        windowId_ = run("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^ZEPA GAME $"})
                        .section('\n', 0, 0);
        readGeometry();
    }

    // Where the window is and how large, as the X server has it now.
    void readGeometry() {
        const QString geometry = run("xdotool", {"getwindowgeometry", "--shell", windowId_});
        for (const QString& line : geometry.split('\n')) {
            if (line.startsWith("X="))
                origin_.setX(line.mid(2).toInt());
            if (line.startsWith("Y="))
                origin_.setY(line.mid(2).toInt());
            if (line.startsWith("WIDTH="))
                size_.setWidth(line.mid(6).toInt());
            if (line.startsWith("HEIGHT="))
                size_.setHeight(line.mid(7).toInt());
        }
    }
    ~RunningGame() {
        if (game_.state() != QProcess::NotRunning) {
            game_.terminate();
            if (!game_.waitForFinished(5000))
                game_.kill();
        }
    }

    bool found() const { return !windowId_.isEmpty(); }
    const QString& windowId() const { return windowId_; }
    QSize size() const { return size_; }
    QProcess& process() { return game_; }

    QImage screenshot() const {
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, origin_.x(), origin_.y(), size_.width(), size_.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    void clickAt(QPoint p) const {
        run("xdotool", {"mousemove", "--window", windowId_, QString::number(p.x()),
                        QString::number(p.y()), "click", "1"});
    }

    // Keys go to the window with the input focus; with no window manager, the test gives it.
    void key(const QString& keys) const {
        run("xdotool", {"windowfocus", "--sync", windowId_});
        run("xdotool", {"key", keys});
    }

    // Takes screenshots until one satisfies the condition, for at most the given time.
    QImage waitFor(const std::function<bool(const QImage&)>& condition,
                   int milliseconds = 5000) const {
        const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
        QImage shot = screenshot();
        while (!condition(shot) && Clock::now() < end) {
            QThread::msleep(10);
            shot = screenshot();
        }
        return shot;
    }

private:
    QProcess game_;
    QString windowId_;
    QPoint origin_;
    QSize size_;
};

Colour at(const QImage& shot, double x, double y) {
    return static_cast<Colour>(shot.pixel(S::column(x), S::row(y)) & 0xFFFFFFU);
}

int count(const QImage& shot, Colour colour, QRect area = QRect(0, 0, S::Width, S::Height)) {
    int n = 0;
    for (int r = area.top(); r <= area.bottom(); ++r)
        for (int c = area.left(); c <= area.right(); ++c)
            n += static_cast<Colour>(shot.pixel(c, r) & 0xFFFFFFU) == colour;
    return n;
}

void save(const QImage& shot, const char* name) {
    if (const QByteArray folder = qgetenv("ZEPA_SCREENSHOT_DIR"); !folder.isEmpty())
        shot.save(QString::fromLocal8Bit(folder) + "/" + name);
}

const QPoint MainButton(90, 248);
const QPoint ExitButton(356, 248);
const QRect Field(S::column(200), S::row(200), S::column(6500) - S::column(200) + 1,
                  S::row(3650) - S::row(200) + 1);

TEST(EndToEnd, APlayerStartsARoundAndJumps) {
    RunningGame game;
    ASSERT_TRUE(game.found()) << "no window named \"ZEPA GAME \"";
    EXPECT_EQ(game.size(), QSize(446, 277));

    // The title: dark title text on the button face, no field yet.
    const QImage title =
        game.waitFor([](const QImage& s) { return count(s, 0, QRect(16, 32, 409, 97)) > 500; });
    save(title, "title.png");
    const Colour face = static_cast<Colour>(title.pixel(3, 3) & 0xFFFFFFU);
    EXPECT_GT(count(title, face), 446 * 277 / 2);
    EXPECT_EQ(count(title, paletteColour(BrightWhite), Field) < Field.width() * Field.height() / 2,
              true);

    // START: the white field, the start and goal blocks, platforms, and the jumper on its block.
    game.clickAt(MainButton);
    const QImage course =
        game.waitFor([](const QImage& s) { return at(s, 300, 3400) == paletteColour(Green); });
    EXPECT_EQ(at(course, 3000, 500), paletteColour(BrightWhite));
    EXPECT_EQ(at(course, 300, 3400), paletteColour(Green));
    EXPECT_EQ(at(course, 6200, 3400), paletteColour(LightMagenta));
    EXPECT_GT(count(course, paletteColour(LightGreen), Field), 16 * 10 * 20);
    const auto jumperShows = [](Colour c) {
        return [c](const QImage& s) { return at(s, 400, 3080) == paletteColour(c); };
    };
    EXPECT_EQ(at(game.waitFor(jumperShows(LightRed), 1000), 400, 3080), paletteColour(LightRed));
    EXPECT_EQ(at(game.waitFor(jumperShows(Blue), 1000), 400, 3080), paletteColour(Blue));

    // JUMP: the gauge fills with yellow segments.
    game.clickAt(MainButton);
    const QRect gauge(S::column(2800), S::row(3800), S::column(6350) - S::column(2800) + 1,
                      S::row(4300) - S::row(3800) + 1);
    const QImage charging =
        game.waitFor([&](const QImage& s) { return count(s, paletteColour(Yellow), gauge) > 0; });
    EXPECT_GT(count(charging, paletteColour(Yellow), gauge), 0);
    if (!qEnvironmentVariableIsEmpty("ZEPA_SCREENSHOT_DIR")) // a strong jump for the picture
        game.waitFor(
            [&](const QImage& s) { return count(s, paletteColour(Yellow), gauge) > 12 * 10 * 32; });

    // The next click launches: the jumper's first step lands 60 units to the right.
    game.clickAt(MainButton);
    const QRect firstStep(S::column(440), Field.top(), 3, Field.height());
    const QImage flying =
        game.waitFor([&](const QImage& s) { return count(s, paletteColour(Blue), firstStep) > 0; });
    EXPECT_GT(count(flying, paletteColour(Blue), firstStep), 0);
    if (!qEnvironmentVariableIsEmpty("ZEPA_SCREENSHOT_DIR")) // a picture with more of the arc
        save(game.waitFor([](const QImage&) { return false; }, 1100), "flight.png");
}

TEST(EndToEnd, ZoomShowsEveryPixelAsASharpBlock) {
    RunningGame game;
    ASSERT_TRUE(game.found());
    const QImage title =
        game.waitFor([](const QImage& s) { return count(s, 0, QRect(16, 32, 409, 97)) > 500; });
    game.key("ctrl+plus");
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (game.size() != QSize(892, 554) && Clock::now() < end) {
        QThread::msleep(20);
        game.readGeometry();
    }
    ASSERT_EQ(game.size(), QSize(892, 554));
    // Above the level list everything shown is the surface: each of its pixels a 2 x 2 block.
    const QImage zoomed = game.waitFor([&](const QImage& s) {
        return s.size() == QSize(892, 554) && s.pixel(2 * 100, 2 * 60) == title.pixel(100, 60) &&
               s.pixel(2 * 200, 2 * 70) == title.pixel(200, 70);
    });
    save(zoomed, "title-zoom2.png");
    int mismatches = 0;
    for (int r = 0; r < 160; ++r)
        for (int c = 0; c < S::Width; ++c)
            for (const QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)})
                mismatches += zoomed.pixel(QPoint(2 * c, 2 * r) + d) != title.pixel(c, r);
    EXPECT_EQ(mismatches, 0);
}

// The window's icon as the X server holds it: each size, and its pixels as ARGB.
std::map<int, QImage> windowIcons(const QString& windowId) {
    const QString text =
        run("xprop", {"-id", windowId, "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"});
    QList<quint32> values;
    for (const QString& value : text.section('=', 1).split(',', Qt::SkipEmptyParts)) {
        bool number = false;
        values.append(value.trimmed().toUInt(&number));
        if (!number)
            return {};
    }
    std::map<int, QImage> icons;
    for (qsizetype at = 0; at + 2 <= values.size();) {
        const int width = int(values[at]), height = int(values[at + 1]);
        at += 2;
        if (width <= 0 || height <= 0 || at + qsizetype(width) * height > values.size())
            break;
        QImage icon(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                icon.setPixel(x, y, values[at++]);
        icons[width] = icon;
    }
    return icons;
}

// The icon is set once the window is up, so the test waits for it a little. Its pixels are
// those of the installed theme icons.
TEST(EndToEnd, TheWindowCarriesTheInstalledIconInTheSmallSizes) {
    ASSERT_FALSE(QStandardPaths::findExecutable("xprop").isEmpty()) << "xprop (x11-utils) missing";
    RunningGame game;
    ASSERT_TRUE(game.found());
    const auto end = Clock::now() + std::chrono::seconds(5);
    std::map<int, QImage> icons = windowIcons(game.windowId());
    while (icons.size() < 4 && Clock::now() < end) {
        QThread::msleep(20);
        icons = windowIcons(game.windowId());
    }
    ASSERT_EQ(icons.size(), 4U);
    for (const int size : {16, 24, 32, 48}) {
        SCOPED_TRACE(size);
        const QImage installed =
            QImage(QStringLiteral(ZEPA_ICON_DIR "/%1x%1/apps/io.github.zepagame.ZepaGame.png")
                       .arg(size))
                .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(installed.size(), QSize(size, size));
        int mismatches = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                mismatches += icons.at(size).pixel(x, y) != installed.pixel(x, y);
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(EndToEnd, ExitEndsTheProgram) {
    RunningGame game;
    ASSERT_TRUE(game.found());
    game.waitFor([](const QImage& s) { return count(s, 0, QRect(16, 32, 409, 97)) > 500; });
    game.clickAt(ExitButton);
    ASSERT_TRUE(game.process().waitForFinished(5000));
    EXPECT_EQ(game.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(game.process().exitCode(), 0);
}

} // namespace
} // namespace zepa
