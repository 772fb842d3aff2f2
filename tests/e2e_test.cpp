// End-to-end tests: start the real game on an X server, alone and under a window manager, play it
// with the pointer and keys and check the screen as a player sees it.
#include "drawing/surface.h"
#include "tests/as_seen.h"
#include "tests/x11/desktop.h"

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zepa {
namespace {

using S = DrawingSurface;
using namespace seen;

using x11::missingTools;
using x11::Openbox;
using x11::run;
using x11::RunningGame;
using x11::waitUntil;

// A check that names why the game's window is not there.
::testing::AssertionResult isUp(const RunningGame& game) {
    if (game.found())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << game.problem().toStdString();
}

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

// The pixels of the area that differ between two pictures of the same size.
int differences(const QImage& a, const QImage& b, QRect area) {
    if (a.size() != b.size())
        return area.width() * area.height();
    int n = 0;
    for (int r = area.top(); r <= area.bottom(); ++r)
        for (int c = area.left(); c <= area.right(); ++c)
            n += a.pixel(c, r) != b.pixel(c, r);
    return n;
}

// How many device pixels of the first rows of a picture magnified by two are not the 2 x 2 block
// of the same pixel in the picture at its own size.
int blockMismatches(const QImage& doubled, const QImage& plain, int rows) {
    int mismatches = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < S::Width; ++c)
            for (const QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)})
                mismatches += doubled.pixel(QPoint(2 * c, 2 * r) + d) != plain.pixel(c, r);
    return mismatches;
}

// The surface's pixels out of a picture magnified by two: the top left of each 2 x 2 block.
QImage halve(const QImage& doubled) {
    QImage pixels(doubled.width() / 2, doubled.height() / 2, QImage::Format_RGB32);
    for (int r = 0; r < pixels.height(); ++r)
        for (int c = 0; c < pixels.width(); ++c)
            pixels.setPixel(c, r, doubled.pixel(2 * c, 2 * r));
    return pixels;
}

// How many 2 x 2 blocks of a picture magnified by two, for the pixels of the area, are not of
// one colour.
int unevenBlocks(const QImage& doubled, QRect area) {
    int uneven = 0;
    for (int r = area.top(); r <= area.bottom(); ++r)
        for (int c = area.left(); c <= area.right(); ++c) {
            const QRgb corner = doubled.pixel(2 * c, 2 * r);
            uneven += doubled.pixel(2 * c + 1, 2 * r) != corner ||
                      doubled.pixel(2 * c, 2 * r + 1) != corner ||
                      doubled.pixel(2 * c + 1, 2 * r + 1) != corner;
        }
    return uneven;
}

void save(const QImage& shot, const char* name) {
    if (const QByteArray folder = qgetenv("ZEPA_SCREENSHOT_DIR"); !folder.isEmpty())
        shot.save(QString::fromLocal8Bit(folder) + "/" + name);
}

const QPoint MainButton(90, 248);
const QPoint ExitButton(356, 248);
// The white field, in window pixels at zoom 1, both edges included.
const QRect Field(QPoint(13, 12), QPoint(438, 222));
// Above the level list everything shown is the surface.
constexpr int RowsAboveTheList = 160;

// The title screen: the dark title text on the button face. A window mapped but not painted yet
// shows black.
bool showsTitle(const QImage& shot) {
    if (shot.width() < S::Width || shot.height() < S::Height)
        return false;
    const auto face = static_cast<Colour>(shot.pixel(3, 3) & 0xFFFFFFU);
    return face != 0 && count(shot, face) > S::Width * S::Height / 2 &&
           count(shot, 0, QRect(16, 32, 409, 97)) > 500;
}

// A round has begun: the green start block stands at the lower left of the field.
bool showsCourse(const QImage& shot) {
    return shot.width() >= S::Width && at(shot, 300, 3400) == DarkGreen;
}

TEST(EndToEnd, APlayerStartsARoundAndJumps) {
    RunningGame game;
    ASSERT_TRUE(isUp(game));
    EXPECT_EQ(game.size(), QSize(446, 277));

    // The title: dark title text on the button face, no field yet.
    const QImage title = game.waitFor(showsTitle);
    save(title, "title.png");
    const Colour face = static_cast<Colour>(title.pixel(3, 3) & 0xFFFFFFU);
    EXPECT_GT(count(title, face), 446 * 277 / 2);
    EXPECT_EQ(count(title, White, Field) < Field.width() * Field.height() / 2, true);

    // START: the white field, the start and goal blocks, platforms, and the jumper on its block.
    game.clickAt(MainButton);
    const QImage course = game.waitFor(showsCourse);
    EXPECT_EQ(at(course, 3000, 500), White);
    EXPECT_EQ(at(course, 6200, 3400), Magenta);
    EXPECT_GT(count(course, Lime, Field), 16 * 10 * 20);
    const auto jumperShows = [](Colour c) {
        return [c](const QImage& s) { return at(s, 400, 3080) == c; };
    };
    EXPECT_EQ(at(game.waitFor(jumperShows(Red), 1000), 400, 3080), Red);
    EXPECT_EQ(at(game.waitFor(jumperShows(Navy), 1000), 400, 3080), Navy);

    // JUMP: the gauge fills with yellow segments.
    game.clickAt(MainButton);
    const QRect gauge(S::column(2800), S::row(3800), S::column(6350) - S::column(2800) + 1,
                      S::row(4300) - S::row(3800) + 1);
    const QImage charging =
        game.waitFor([&](const QImage& s) { return count(s, YellowSegment, gauge) > 0; });
    EXPECT_GT(count(charging, YellowSegment, gauge), 0);
    if (!qEnvironmentVariableIsEmpty("ZEPA_SCREENSHOT_DIR")) // a strong jump for the picture
        game.waitFor(
            [&](const QImage& s) { return count(s, YellowSegment, gauge) > 12 * 10 * 32; });

    // The next click launches: the jumper's first step lands 60 units to the right.
    game.clickAt(MainButton);
    const QRect firstStep(S::column(440), Field.top(), 3, Field.height());
    const QImage flying =
        game.waitFor([&](const QImage& s) { return count(s, Navy, firstStep) > 0; });
    EXPECT_GT(count(flying, Navy, firstStep), 0);
    if (!qEnvironmentVariableIsEmpty("ZEPA_SCREENSHOT_DIR")) // a picture with more of the arc
        save(game.waitFor([](const QImage&) { return false; }, 1100), "flight.png");
}

TEST(EndToEnd, ZoomShowsEveryPixelAsASharpBlock) {
    RunningGame game;
    ASSERT_TRUE(isUp(game));
    const QImage title = game.waitFor(showsTitle);
    game.key("ctrl+plus");
    ASSERT_TRUE(game.waitForGeometry([&] { return game.size() == QSize(892, 554); }))
        << "the window is " << ::testing::PrintToString(game.size());
    // Polled until every block is right, as a screenshot may catch the window halfway through
    // its first picture at the new size; a fault stays until the wait runs out.
    const QImage zoomed = game.waitFor([&](const QImage& s) {
        return s.size() == QSize(892, 554) && blockMismatches(s, title, RowsAboveTheList) == 0;
    });
    save(zoomed, "title-zoom2.png");
    EXPECT_EQ(blockMismatches(zoomed, title, RowsAboveTheList), 0);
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
    ASSERT_EQ(missingTools({"xprop"}).toStdString(), "");
    RunningGame game;
    ASSERT_TRUE(isUp(game));
    std::map<int, QImage> icons;
    waitUntil(
        [&] {
            icons = windowIcons(game.windowId());
            return icons.size() >= 4;
        },
        5000);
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

// A check that the game ends within 10 s, of itself and with status 0.
::testing::AssertionResult endsWithStatus0(RunningGame& game) {
    if (!game.waitForExit(10000))
        return ::testing::AssertionFailure() << "the game still runs 10 s later";
    if (game.process().exitStatus() != QProcess::NormalExit || game.process().exitCode() != 0)
        return ::testing::AssertionFailure()
               << "the game ended with "
               << (game.process().exitStatus() == QProcess::CrashExit
                       ? std::string("a crash")
                       : "exit status " + std::to_string(game.process().exitCode()))
               << "; it wrote: " << game.errorOutput().toStdString();
    return ::testing::AssertionSuccess();
}

TEST(EndToEnd, ExitEndsTheProgram) {
    RunningGame game;
    ASSERT_TRUE(isUp(game));
    game.waitFor(showsTitle);
    game.clickAt(ExitButton);
    EXPECT_TRUE(endsWithStatus0(game)) << "after EXIT";
}

// The tests below run under openbox, as a player's desktop has it: the window manager frames the
// window, draws its title bar and buttons, and places, moves and resizes it.
class UnderOpenbox : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(openbox_.problem().toStdString(), "");
        ASSERT_EQ(missingTools({"wmctrl"}).toStdString(), "");
    }

    // Asks the window manager to put the window's frame at a place, and waits until it stands
    // there. The window manager handles requests and input in order, so once the window
    // stands there, whatever was asked of it before has been dealt with.
    static bool moveFrameTo(RunningGame& game, QPoint place) {
        run("wmctrl", {"-i", "-r", game.windowId(), "-e",
                       QStringLiteral("0,%1,%2,-1,-1").arg(place.x()).arg(place.y())});
        return game.waitForGeometry([&] { return game.frame().topLeft() == place; });
    }

private:
    Openbox openbox_;
};

TEST_F(UnderOpenbox, TheCloseBoxAndACloseRequestEndTheProgram) {
    const std::vector<std::pair<const char*, std::function<void(RunningGame&)>>> closings = {
        {"a click on the close button in the title bar",
         [](RunningGame& game) {
             // Debian's openbox lays out the title bar with the close button at its right end.
             const std::vector<QRect> buttons = game.x().titleBarButtons(game.window());
             ASSERT_FALSE(buttons.empty()) << "no buttons in the title bar";
             game.clickAt(buttons.back().center() - game.geometry().topLeft());
         }},
        {"wmctrl -c, which asks the window manager to close the window",
         [](RunningGame& game) {
             run("wmctrl", {"-i", "-c", game.windowId()});
         }},
    };
    for (const auto& [how, close] : closings) {
        SCOPED_TRACE(how);
        RunningGame game;
        ASSERT_TRUE(isUp(game));
        game.waitFor(showsTitle);
        close(game);
        if (::testing::Test::HasFatalFailure())
            return;
        EXPECT_TRUE(endsWithStatus0(game));
    }
}

TEST_F(UnderOpenbox, TheWindowCanBeNeitherResizedNorMaximised) {
    RunningGame game;
    ASSERT_TRUE(isUp(game));
    EXPECT_EQ(game.size(), QSize(446, 277));
    // What the game tells the window manager: one size only, hence no maximising or resizing.
    const auto limits = game.x().sizeLimits(game.window());
    EXPECT_EQ(limits.minimum, QSize(446, 277));
    EXPECT_EQ(limits.maximum, QSize(446, 277));
    const QStringList allowed = game.x().atomNames(game.window(), "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_TRUE(allowed.contains("_NET_WM_ACTION_CLOSE")) << allowed.join(' ').toStdString();
    for (const char* action :
         {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
        EXPECT_FALSE(allowed.contains(action)) << action;

    game.parkPointer();
    const QImage title = game.waitFor(showsTitle);
    ASSERT_TRUE(showsTitle(title));

    // What a player or a program may try; the window manager must refuse each.
    const auto titleBar = [](const RunningGame& game) {
        const QRect frame = game.x().frameGeometry(game.window());
        return QPoint(frame.center().x(), (frame.top() + game.geometry().top()) / 2);
    };
    const auto drag = [](QPoint from, QPoint by, const char* button, const char* modifier) {
        if (modifier != nullptr)
            run("xdotool", {"keydown", modifier});
        run("xdotool", {"mousemove", QString::number(from.x()), QString::number(from.y()),
                        "mousedown", button});
        for (int step = 1; step <= 4; ++step) {
            const QPoint to = from + by * step / 4;
            run("xdotool", {"mousemove", QString::number(to.x()), QString::number(to.y())});
        }
        run("xdotool", {"mouseup", button});
        if (modifier != nullptr)
            run("xdotool", {"keyup", modifier});
    };
    const QPoint larger(200, 150);
    const std::vector<std::pair<const char*, std::function<void()>>> attempts = {
        {"wmctrl: maximise",
         [&] {
             run("wmctrl",
                 {"-i", "-r", game.windowId(), "-b", "add,maximized_vert,maximized_horz"});
         }},
        {"wmctrl: resize to 800 x 600",
         [&] {
             run("wmctrl", {"-i", "-r", game.windowId(), "-e", "0,-1,-1,800,600"});
         }},
        {"xdotool windowsize 800 600",
         [&] {
             run("xdotool", {"windowsize", game.windowId(), "800", "600"});
         }},
        {"a double click on the title bar",
         [&] {
             const QPoint on = titleBar(game);
             run("xdotool", {"mousemove", QString::number(on.x()), QString::number(on.y()), "click",
                             "--repeat", "2", "--delay", "120", "1"});
         }},
        {"a click on the maximise button, left of the close button",
         [&] {
             const std::vector<QRect> buttons = game.x().titleBarButtons(game.window());
             ASSERT_GE(buttons.size(), 2U);
             const QPoint on = buttons[buttons.size() - 2].center();
             run("xdotool",
                 {"mousemove", QString::number(on.x()), QString::number(on.y()), "click", "1"});
         }},
        {"dragging the frame's bottom right corner",
         [&] { drag(game.x().frameGeometry(game.window()).bottomRight(), larger, "1", nullptr); }},
        {"Alt + right drag from the window's lower right",
         [&] { drag(game.geometry().bottomRight() - QPoint(20, 20), larger, "3", "alt"); }},
    };
    // Each attempt ends with a move, which also shows that the window manager got to it.
    const std::vector<QPoint> places = {QPoint(40, 30), QPoint(60, 50)};
    for (std::size_t i = 0; i < attempts.size(); ++i) {
        const auto& [what, attempt] = attempts[i];
        SCOPED_TRACE(what);
        attempt();
        if (::testing::Test::HasFatalFailure())
            return;
        EXPECT_TRUE(moveFrameTo(game, places[i % places.size()]))
            << "the window manager did not move the window afterwards";
        EXPECT_EQ(game.size(), QSize(446, 277));
        const QStringList state = game.x().atomNames(game.window(), "_NET_WM_STATE");
        EXPECT_FALSE(state.contains("_NET_WM_STATE_MAXIMIZED_HORZ") ||
                     state.contains("_NET_WM_STATE_MAXIMIZED_VERT"))
            << state.join(' ').toStdString();
        game.parkPointer();
        const QImage after = game.waitFor(
            [&](const QImage& s) { return differences(s, title, title.rect()) == 0; }, 3000);
        EXPECT_EQ(differences(after, title, title.rect()), 0);
    }
}

// The course exists only as pixels, so it must come back whole when another window has lain
// over it: after the window moves away, and after it closes.
TEST_F(UnderOpenbox, ACoveredCourseComesBackPixelForPixel) {
    RunningGame game;
    ASSERT_TRUE(isUp(game));
    game.waitFor(showsTitle);
    // The game at the top left, so that the other window has room beside it.
    ASSERT_TRUE(moveFrameTo(game, QPoint(0, 0)));
    game.clickAt(MainButton);
    game.parkPointer();
    // The jumper is painted last, when the course is complete.
    const auto complete = [](const QImage& s) {
        return showsCourse(s) && (at(s, 400, 3080) == Navy || at(s, 400, 3080) == Red);
    };
    const QImage before = game.waitFor(complete);
    ASSERT_TRUE(complete(before));

    // A plain window in a colour the game never paints, over the whole field.
    const QColor coverColour(32, 64, 96);
    QWidget cover;
    cover.setWindowTitle(QStringLiteral("Another window"));
    QPalette palette = cover.palette();
    palette.setColor(QPalette::Window, coverColour);
    cover.setPalette(palette);
    cover.setAutoFillBackground(true);
    const QRect overField = Field.translated(game.geometry().topLeft()).adjusted(-8, -8, 8, 8);
    const auto hidden = [&](const QImage& s) {
        return count(s, static_cast<Colour>(coverColour.rgb() & 0xFFFFFFU), Field) ==
               Field.width() * Field.height();
    };
    const auto covers = [&] {
        cover.setGeometry(overField);
        cover.show();
        return hidden(game.waitFor(hidden));
    };
    // The jumper blinks, so the field matches the picture before whenever it shows the same
    // colour as then.
    const auto comesBack = [&] {
        const QImage after =
            game.waitFor([&](const QImage& s) { return differences(s, before, Field) == 0; }, 5000);
        save(after, "uncovered.png");
        return differences(after, before, Field);
    };

    ASSERT_TRUE(covers()) << "the other window does not cover the field";
    const QRect gameFrame = game.frame();
    cover.move(gameFrame.right() + 20, gameFrame.top());
    ASSERT_TRUE(waitUntil(
        [&] {
            return !game.x()
                        .frameGeometry(static_cast<xcb_window_t>(cover.winId()))
                        .intersects(gameFrame);
        },
        10000))
        << "the other window did not move away";
    EXPECT_EQ(comesBack(), 0) << "after the other window moved away";

    ASSERT_TRUE(covers()) << "the other window does not cover the field again";
    cover.hide();
    EXPECT_EQ(comesBack(), 0) << "after the other window closed";
}

// With two device pixels to a logical one, each pixel of the surface shows as a 2 x 2 block of one
// colour, and the field's edges fall where the pixel mapping puts them, doubled. The letters of
// the title are not compared with those at scale 1: Qt draws glyphs unhinted when it scales, so
// the surface itself holds slightly different letters; what shows of them must be blocks all the
// same.
TEST_F(UnderOpenbox, AScaleFactorOfTwoShowsEveryPixelAsASharpBlock) {
    RunningGame game({"QT_SCALE_FACTOR=2"});
    ASSERT_TRUE(isUp(game));
    EXPECT_EQ(game.size(), QSize(892, 554));
    const auto doubledShows = [](const std::function<bool(const QImage&)>& shows) {
        return [shows](const QImage& s) { return s.size() == QSize(892, 554) && shows(halve(s)); };
    };
    const QImage title = game.waitFor(doubledShows(showsTitle));
    save(title, "title-scale2.png");
    ASSERT_EQ(title.size(), QSize(892, 554));
    EXPECT_EQ(unevenBlocks(title, QRect(0, 0, S::Width, RowsAboveTheList)), 0);

    game.clickAt(MainButton * 2);
    const QImage course = game.waitFor(doubledShows(showsCourse));
    save(course, "course-scale2.png");
    ASSERT_TRUE(showsCourse(halve(course)));
    // The field and the ring of button face around it.
    const QRect ring = Field.adjusted(-1, -1, 1, 1);
    EXPECT_EQ(unevenBlocks(course, ring), 0);
    const QImage pixels = halve(course);
    const Colour face = static_cast<Colour>(pixels.pixel(3, 3) & 0xFFFFFFU);
    EXPECT_EQ(count(pixels, face, ring),
              ring.width() * ring.height() - Field.width() * Field.height())
        << "the field's edges are not where the pixel mapping puts them";
    int gameColours = 0;
    for (const Colour colour : {White, DarkGreen, Lime, Magenta, Navy, Red})
        gameColours += count(pixels, colour, Field);
    EXPECT_EQ(gameColours, Field.width() * Field.height()) << "blended colours on the field";
}

// On a 1024 x 768 screen the window at zoom 2 (892 x 554 and its frame) fits; at zoom 3
// (1338 x 831) it does not.
TEST_F(UnderOpenbox, ZoomStopsWhereTheWindowStillFitsAndKeepsItOnTheScreen) {
    const QRect screen(0, 0, 1024, 768);
    if (QGuiApplication::primaryScreen()->geometry() != screen)
        GTEST_SKIP() << "needs a 1024 x 768 screen; ctest gives it one";
    RunningGame game;
    ASSERT_TRUE(isUp(game));
    game.waitFor(showsTitle);
    const auto onScreen = [&] {
        return game.waitForGeometry([&] { return screen.contains(game.frame()); }, 5000);
    };
    const auto frameText = [&] {
        const QRect frame = game.frame();
        return QStringLiteral("the frame spans %1,%2 to %3,%4")
            .arg(frame.left())
            .arg(frame.top())
            .arg(frame.right())
            .arg(frame.bottom())
            .toStdString();
    };
    const auto sizeBecomes = [&](QSize size) {
        return game.waitForGeometry([&] { return game.size() == size; });
    };

    // Near the bottom right corner, where a larger window no longer fits without moving.
    const QSize frame = game.frame().size();
    ASSERT_TRUE(moveFrameTo(
        game, QPoint(screen.width() - frame.width() - 16, screen.height() - frame.height() - 16)));

    game.key("ctrl+plus");
    ASSERT_TRUE(sizeBecomes(QSize(892, 554)));
    EXPECT_TRUE(onScreen()) << frameText();

    // Had the zoom gone past 2, one step back would leave it at 2 or more.
    game.key("ctrl+plus ctrl+plus ctrl+minus");
    EXPECT_TRUE(sizeBecomes(QSize(446, 277)))
        << "the window is " << ::testing::PrintToString(game.size());
    EXPECT_TRUE(onScreen()) << frameText();

    game.key("ctrl+plus");
    ASSERT_TRUE(sizeBecomes(QSize(892, 554)));
    EXPECT_TRUE(onScreen()) << frameText();
    game.key("ctrl+0");
    EXPECT_TRUE(sizeBecomes(QSize(446, 277)));
}

} // namespace
} // namespace zepa
