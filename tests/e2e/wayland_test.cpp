// What only Wayland has: who draws the window's frame, the compositor or the program, and a game
// that needs no OpenGL either way.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/desktops.h"
#include "tests/e2e/seen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace zepa::e2e {
namespace {

using Kind = Desktop::Kind;

class OnWayland : public ::testing::TestWithParam<Kind> {};

// The game draws no OpenGL, so nothing in it may load Qt's OpenGL buffer integration, which would
// bring Mesa and LLVM along: some 50 MB for nothing. On every Wayland desktop, whether it draws
// the window's frame or leaves it to the game.
TEST_P(OnWayland, TheGameLoadsNoOpenGLItDoesNotDraw) {
    const auto desktop = Desktop::start(GetParam(), {});
    ASSERT_EQ(desktop->problem().toStdString(), "");
    Game game(*desktop);
    ASSERT_TRUE(isUp(game));
    game.park();
    game.waitFor([](const Shot& s) { return titleMismatches(s) == 0; });
    const QStringList files = game.mappedFiles();
    ASSERT_FALSE(files.isEmpty()) << "the game's memory map cannot be read";
    QStringList loaded;
    for (const QString& path : files)
        if (path.contains("libEGL_mesa") || path.contains("libLLVM") || path.endsWith("_dri.so") ||
            path.contains("libgallium"))
            loaded.append(path);
    EXPECT_TRUE(loaded.isEmpty()) << "loaded: " << loaded.join(", ").toStdString();
    EXPECT_TRUE(wroteNothing(game));
}

INSTANTIATE_TEST_SUITE_P(, OnWayland,
                         ::testing::ValuesIn(desktopsWhere([](const DesktopEntry& desktop) {
                             return desktop.wayland;
                         })),
                         testNameOf);

// Where the compositor leaves the frame to the program, the game's window has a title bar of its
// own, as a player sees it: the title in the middle and, at the right end, one button. A
// minimise or maximise button, or Qt's own frame with both, shows as more ink at the end.
class LeavingFramesToTheProgram : public ::testing::TestWithParam<Kind> {};

TEST_P(LeavingFramesToTheProgram, TheWindowHasATitleBarWithItsTitleAndOnlyACloseButton) {
    for (const double scale : {1, 2}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const auto desktop = Desktop::start(GetParam(), {QSize(1024, 768), scale});
        ASSERT_EQ(desktop->problem().toStdString(), "");
        Game game(*desktop);
        ASSERT_TRUE(isUp(game));
        game.park();
        const Shot title = game.waitFor([](const Shot& s) { return titleMismatches(s) == 0; });
        ASSERT_EQ(titleMismatches(title), 0) << "the game's area is not the title screen";
        if (desktop->readsTitles()) {
            EXPECT_EQ(game.window().title, desktop->trimsTitles() ? "ZEPA GAME" : "ZEPA GAME ");
        }

        const QRect frame = game.frame(), place = game.place();
        ASSERT_GT(place.top(), frame.top()) << "no title bar above the game";
        const QImage bar =
            desktop->grab(QRect(frame.topLeft(), QPoint(frame.right(), place.top() - 1)));
        // In device pixels, whatever units the desktop places windows in.
        ASSERT_GE(bar.height(), 20 * scale) << "no title bar above the game";
        save(Shot(bar), QStringLiteral("title-bar-%1-%2")
                            .arg(QString::fromStdString(Desktop::name(GetParam())))
                            .arg(scale));
        const std::vector<QRect> ink = inkGroups(bar);
        ASSERT_EQ(ink.size(), 2U) << "not a title and one button";
        EXPECT_NEAR(ink[0].center().x(), bar.width() / 2.0, 3 * scale) << "a title off centre";
        EXPECT_LE(ink[0].width(), bar.width() / 3);
        EXPECT_GE(ink[1].left(), bar.width() - bar.height()) << "a button away from the end";
        EXPECT_LE(ink[1].width(), bar.height() / 2) << "more than one button's width of ink";
        EXPECT_TRUE(wroteNothing(game));
    }
}

INSTANTIATE_TEST_SUITE_P(, LeavingFramesToTheProgram,
                         ::testing::ValuesIn(desktopsWhere([](const DesktopEntry& desktop) {
                             return desktop.wayland && !desktop.drawsFrames;
                         })),
                         testNameOf);

// KDE Plasma's KWin draws the frame itself, as a player of a Plasma session sees it: its title
// bar right above the game's own pixels and nothing of the game's between, the title in the
// middle, and at the right end only the buttons a window of one size gets. A double click on the
// title bar, which maximises a window in Plasma, leaves the game's as it was.
TEST(KWin, ItsOwnFrameHoldsTheGamesPixelsAndNoMaximiseButton) {
    for (const double scale : {1, 2}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const auto desktop = Desktop::start(Kind::KWin, {QSize(1024, 768), scale});
        ASSERT_EQ(desktop->problem().toStdString(), "");
        Game game(*desktop);
        ASSERT_TRUE(isUp(game));
        game.park();
        // KWin centres a new window, frame and all. Once, at scale 2, no picture could be taken
        // of the title bar right after the game's own showed, as if the bar still reached past
        // the screen's edge: the frame is awaited on the screen, and named if it never comes.
        const QRect screen = desktop->screen();
        const bool framed =
            game.waitForPlace([&](const QRect&) { return screen.contains(game.frame()); });
        const Shot title = game.waitFor([](const Shot& s) { return titleMismatches(s) == 0; });
        ASSERT_EQ(titleMismatches(title), 0) << "the game's area is not the title screen";
        const QRect frame = game.frame(), place = game.place();
        ASSERT_TRUE(framed && screen.contains(frame))
            << "KWin's frame spans " << frame.left() << "," << frame.top() << " to "
            << frame.right() << "," << frame.bottom();
        EXPECT_EQ(place.size(), QSize(446, 277) * scale)
            << "more than the game's own pixels inside KWin's frame";
        EXPECT_TRUE(frame.contains(place));
        ASSERT_GE(place.top() - frame.top(), 20 * scale) << "no title bar above the game";

        // The bar above the game's columns, below its rounded corners.
        const int height = place.top() - frame.top();
        const QImage bar = desktop->grab(QRect(QPoint(place.left(), frame.top() + height / 3),
                                               QPoint(place.right(), place.top() - 1)));
        ASSERT_FALSE(bar.isNull()) << "no picture of the bar above the game";
        save(Shot(bar), QStringLiteral("title-bar-KWin-%1").arg(scale));
        // The title is the ink nearest the middle; the window's menu may show left of it, as
        // the game's icon once that is installed.
        const std::vector<QRect> ink = inkGroups(bar);
        const auto words = std::min_element(ink.begin(), ink.end(), [&](QRect a, QRect b) {
            return std::abs(a.center().x() - bar.width() / 2) <
                   std::abs(b.center().x() - bar.width() / 2);
        });
        ASSERT_TRUE(words != ink.end() && words + 1 != ink.end()) << "not a title and buttons";
        EXPECT_NEAR(words->center().x(), bar.width() / 2.0, 3 * scale) << "a title off centre";
        // Right of it minimise and close, with a button's width of room each.
        const int buttons = ink.back().right() - (words + 1)->left();
        EXPECT_GE(buttons, height / 2);
        EXPECT_LE(buttons, 3 * height / 2) << "more buttons than minimise and close";

        ASSERT_TRUE(desktop->movePointer(frame.topLeft() + QPoint(frame.width() / 4, height / 2)));
        ASSERT_TRUE(desktop->doubleClick());
        EXPECT_FALSE(game.waitForPlace([&](const QRect& now) { return now != place; }, 2000))
            << "a double click on the title bar changed the window";
        EXPECT_TRUE(wroteNothing(game));
    }
}

} // namespace
} // namespace zepa::e2e
