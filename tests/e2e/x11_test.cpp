// What only X11 has: the window's icon as the server holds it, and openbox's frame, which must
// neither resize nor maximise the game and must give back a covered course pixel for pixel; and
// the game's memory beside a bare window's on the same server.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/seen.h"
#include "tests/e2e/x11_desktop.h"

#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace zepa::e2e {
namespace {

using namespace seen;
using Kind = Desktop::Kind;

std::unique_ptr<X11Desktop> bringUp(Kind kind) {
    auto desktop = std::make_unique<X11Desktop>(kind, Desktop::Options{});
    EXPECT_EQ(desktop->problem().toStdString(), "");
    return desktop;
}

// Surface pixels that differ between two pictures of the window, controls and all.
int differences(const Shot& a, const Shot& b) {
    if (a.image.size() != b.image.size())
        return a.image.width() * a.image.height();
    int n = 0;
    for (int y = 0; y < a.image.height(); ++y)
        for (int x = 0; x < a.image.width(); ++x)
            n += a.image.pixel(x, y) != b.image.pixel(x, y);
    return n;
}

// The window's icons as the X server holds them (_NET_WM_ICON): each size, its pixels as ARGB.
std::map<int, QImage> windowIcons(const xcb::Display& display, xcb_window_t window) {
    const std::vector<std::uint32_t> values =
        display.values(window, "_NET_WM_ICON", XCB_ATOM_CARDINAL);
    std::map<int, QImage> icons;
    for (std::size_t at = 0; at + 2 <= values.size();) {
        const int width = int(values[at]), height = int(values[at + 1]);
        at += 2;
        if (width <= 0 || height <= 0 ||
            at + std::size_t(width) * std::size_t(height) > values.size())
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
TEST(Xvfb, TheWindowCarriesTheInstalledIconInTheSmallSizes) {
    const auto desktop = bringUp(Kind::Xvfb);
    ASSERT_EQ(desktop->problem().toStdString(), "");
    Game game(*desktop);
    ASSERT_TRUE(isUp(game));
    const auto window = xcb_window_t(game.window().id);
    std::map<int, QImage> icons;
    waitUntil(
        [&] {
            icons = windowIcons(desktop->display(), window);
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

TEST(Openbox, TheWindowCanBeNeitherResizedNorMaximised) {
    const auto desktop = bringUp(Kind::Openbox);
    ASSERT_EQ(desktop->problem().toStdString(), "");
    Game game(*desktop);
    ASSERT_TRUE(isUp(game));
    const xcb::Display& x = desktop->display();
    const auto window = xcb_window_t(game.window().id);
    EXPECT_EQ(game.place().size(), QSize(446, 277));
    // What the game tells the window manager: one size only, hence no maximising or resizing.
    const auto limits = x.sizeLimits(window);
    EXPECT_EQ(limits.minimum, std::make_pair(446, 277));
    EXPECT_EQ(limits.maximum, std::make_pair(446, 277));
    const auto allowed = x.atomNames(window, "_NET_WM_ALLOWED_ACTIONS");
    const auto allows = [&](const char* action) {
        return std::find(allowed.begin(), allowed.end(), action) != allowed.end();
    };
    EXPECT_TRUE(allows("_NET_WM_ACTION_CLOSE"));
    for (const char* action :
         {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
        EXPECT_FALSE(allows(action)) << action;

    game.park();
    const Shot title = game.waitFor([](const Shot& s) { return titleMismatches(s) == 0; });
    ASSERT_EQ(titleMismatches(title), 0);

    // What a player or a program may try; the window manager must refuse each.
    const auto xdotool = [](const QStringList& arguments) { run("xdotool", arguments); };
    const auto at = [](QPoint p) {
        return QStringList{"mousemove", QString::number(p.x()), QString::number(p.y())};
    };
    const auto drag = [&](QPoint from, QPoint by, const char* button, const char* modifier) {
        if (modifier != nullptr)
            xdotool({"keydown", modifier});
        xdotool(at(from) + QStringList{"mousedown", button});
        for (int step = 1; step <= 4; ++step)
            xdotool(at(from + by * step / 4));
        xdotool({"mouseup", button});
        if (modifier != nullptr)
            xdotool({"keyup", modifier});
    };
    const QString id = QString::number(window);
    const QPoint larger(200, 150);
    const std::vector<std::pair<const char*, std::function<void()>>> attempts = {
        {"wmctrl: maximise",
         [&] {
             run("wmctrl", {"-i", "-r", id, "-b", "add,maximized_vert,maximized_horz"});
         }},
        {"wmctrl: resize to 800 x 600",
         [&] {
             run("wmctrl", {"-i", "-r", id, "-e", "0,-1,-1,800,600"});
         }},
        {"xdotool windowsize 800 600",
         [&] {
             xdotool({"windowsize", id, "800", "600"});
         }},
        {"a double click on the title bar",
         [&] {
             const QRect frame = game.frame();
             const QPoint on(frame.center().x(), (frame.top() + game.place().top()) / 2);
             xdotool(at(on) + QStringList{"click", "--repeat", "2", "--delay", "120", "1"});
         }},
        {"a click on the maximise button, left of the close button",
         [&] {
             const std::vector<xcb::Rect> buttons = x.titleBarButtons(window);
             ASSERT_GE(buttons.size(), 2U);
             xdotool(at(toQt(buttons[buttons.size() - 2]).center()) + QStringList{"click", "1"});
         }},
        {"dragging the frame's bottom right corner",
         [&] { drag(game.frame().bottomRight(), larger, "1", nullptr); }},
        {"Alt + right drag from the window's lower right",
         [&] { drag(game.place().bottomRight() - QPoint(20, 20), larger, "3", "alt"); }},
    };
    // Each attempt ends with a move, which also shows that the window manager got to it.
    const std::vector<QPoint> places = {QPoint(40, 30), QPoint(60, 50)};
    for (std::size_t i = 0; i < attempts.size(); ++i) {
        const auto& [what, attempt] = attempts[i];
        SCOPED_TRACE(what);
        attempt();
        if (::testing::Test::HasFatalFailure())
            return;
        EXPECT_TRUE(desktop->moveWindow(game.window(), places[i % places.size()]))
            << "the window manager did not move the window afterwards";
        game.refresh();
        EXPECT_EQ(game.place().size(), QSize(446, 277));
        const auto state = x.atomNames(window, "_NET_WM_STATE");
        for (const char* maximised :
             {"_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_MAXIMIZED_VERT"})
            EXPECT_EQ(std::find(state.begin(), state.end(), maximised), state.end()) << maximised;
        game.park();
        const Shot after =
            game.waitFor([&](const Shot& s) { return differences(s, title) == 0; }, 3000);
        EXPECT_EQ(differences(after, title), 0);
    }
}

// A plain window of another program, in one colour, made and moved over plain xcb.
class Cover {
public:
    Cover(xcb::Display& display, const QRect& place, std::uint32_t rgb) : display_(display) {
        xcb_connection_t* c = display.connection();
        id_ = xcb_generate_id(c);
        const std::uint32_t background = rgb;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, id_, display.root(), std::int16_t(place.x()),
                          std::int16_t(place.y()), std::uint16_t(place.width()),
                          std::uint16_t(place.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, &background);
        // Placed where the program asks (USPosition), as a window manager places a window that
        // a user put there, rather than where it would find room; the place is the window's
        // inside, with the frame around it (static gravity).
        constexpr std::uint32_t UserPosition = 1U, UserSize = 2U, WindowGravity = 1U << 9;
        constexpr std::uint32_t StaticGravity = 10;
        std::uint32_t hints[18] = {UserPosition | UserSize | WindowGravity,
                                   std::uint32_t(place.x()), std::uint32_t(place.y()),
                                   std::uint32_t(place.width()), std::uint32_t(place.height())};
        hints[17] = StaticGravity;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        xcb_flush(c);
    }
    ~Cover() {
        xcb_destroy_window(display_.connection(), id_);
        xcb_flush(display_.connection());
    }
    Cover(const Cover&) = delete;
    Cover& operator=(const Cover&) = delete;

    void show() {
        xcb_map_window(display_.connection(), id_);
        xcb_flush(display_.connection());
    }
    void hide() {
        xcb_unmap_window(display_.connection(), id_);
        xcb_flush(display_.connection());
    }
    void moveTo(QPoint p) {
        const std::uint32_t values[] = {std::uint32_t(p.x()), std::uint32_t(p.y())};
        xcb_configure_window(display_.connection(), id_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                             values);
        xcb_flush(display_.connection());
    }
    QRect frame() const {
        const auto place = display_.placeOnScreen(id_);
        return place ? toQt(display_.frameAround(id_, *place)) : QRect();
    }

private:
    xcb::Display& display_;
    xcb_window_t id_ = 0;
};

// The course exists only as pixels, so it must come back whole when another window has lain
// over it: after the window moves away, and after it closes.
TEST(Openbox, ACoveredCourseComesBackPixelForPixel) {
    const auto desktop = bringUp(Kind::Openbox);
    ASSERT_EQ(desktop->problem().toStdString(), "");
    Game game(*desktop);
    ASSERT_TRUE(isUp(game));
    game.park();
    game.waitFor([](const Shot& s) { return titleMismatches(s) == 0; });
    // The game at the top left, so that the other window has room beside it.
    ASSERT_TRUE(desktop->moveWindow(game.window(), QPoint(0, 0)));
    ASSERT_TRUE(game.click(ButtonRightPart));
    game.park();
    // The jumper is painted last, when the course is complete.
    const int jumperArea = StartingJumper.width() * StartingJumper.height();
    const auto complete = [&](const Shot& s) {
        return courseShown(s) && (s.count(StartingJumper, Navy) == jumperArea ||
                                  s.count(StartingJumper, Red) == jumperArea);
    };
    const Shot before = game.waitFor(complete);
    ASSERT_TRUE(complete(before));

    // A window in a colour the game never paints, over the whole field.
    constexpr Colour CoverColour = 0x204060;
    const QRect overField = Field.translated(game.place().topLeft()).adjusted(-8, -8, 8, 8);
    Cover cover(desktop->display(), overField, CoverColour);
    const auto hidden = [&](const Shot& s) {
        return s.count(Field, CoverColour) == Field.width() * Field.height();
    };
    const auto covers = [&] {
        cover.show();
        cover.moveTo(overField.topLeft());
        return hidden(game.waitFor(hidden));
    };
    // The jumper blinks, so the field matches the picture before whenever it shows the same
    // colour as then.
    const auto comesBack = [&] {
        const Shot after = game.waitFor(
            [&](const Shot& s) { return s.mismatches(before.image, {}, Field) == 0; }, 5000);
        save(after, "uncovered");
        return after.mismatches(before.image, {}, Field);
    };

    ASSERT_TRUE(covers()) << "the other window does not cover the field";
    const QRect gameFrame = game.frame();
    cover.moveTo(QPoint(gameFrame.right() + 20, gameFrame.top()));
    ASSERT_TRUE(waitUntil([&] { return !cover.frame().intersects(gameFrame); }, 10000))
        << "the other window did not move away";
    EXPECT_EQ(comesBack(), 0) << "after the other window moved away";

    ASSERT_TRUE(covers()) << "the other window does not cover the field again";
    cover.hide();
    EXPECT_EQ(comesBack(), 0) << "after the other window closed";
}

// A process's peak resident memory in kB once it has stopped growing; 0 if it cannot be read.
long settledPeakKb(qint64 pid) {
    const auto peak = [pid] {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return 0L;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').first().toLong();
        return 0L;
    };
    long last = -1;
    for (int unchanged = 0, tries = 0; unchanged < 3 && tries < 40; ++tries) {
        QThread::msleep(250);
        const long now = peak();
        unchanged = now == last ? unchanged + 1 : 0;
        last = now;
    }
    return last;
}

// Held against the least a Qt window of the game's size and kinds of controls takes on the same
// server (bench/reference_window.cpp): the game's world model and pictures add a little, a
// library or a cache it has no use for would add a lot. Memory over many rounds is the soak
// test's.
TEST(Xvfb, TheGameTakesLittleMoreMemoryThanABareWindowOfItsKind) {
    const auto desktop = bringUp(Kind::Xvfb);
    Game game(*desktop);
    ASSERT_TRUE(isUp(game));
    game.park();
    game.waitFor([](const Shot& s) { return titleMismatches(s) == 0; });
    ASSERT_TRUE(game.click(ButtonLeftPart)); // START
    ASSERT_TRUE(courseShown(game.waitFor(courseShown)));
    ASSERT_TRUE(game.click(ButtonLeftPart)); // JUMP
    game.waitFor([](const Shot& s) { return litSegments(s).value_or(0) > 0; });
    const long gameKb = settledPeakKb(game.pid());
    ASSERT_GT(gameKb, 0) << "the game's peak memory could not be read";

    QProcess reference;
    reference.setProcessEnvironment(desktop->environment());
    reference.start(QStringLiteral(ZEPA_REFERENCE_WINDOW), {});
    ASSERT_TRUE(reference.waitForStarted());
    // Only a window that shows has taken what showing it costs.
    const bool shown =
        waitUntil([&] { return desktop->findWindow(reference.processId()).has_value(); }, LongWait);
    const long referenceKb = shown ? settledPeakKb(reference.processId()) : 0;
    stop(reference, 5000);

    ASSERT_TRUE(shown) << "the bare window never showed";
    ASSERT_GT(referenceKb, 0) << "the bare window's peak memory could not be read";
    EXPECT_LE(static_cast<double>(gameKb) / static_cast<double>(referenceKb), 1.10)
        << "game " << gameKb << " kB, bare window " << referenceKb << " kB";
}

} // namespace
} // namespace zepa::e2e
