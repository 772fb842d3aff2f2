// What only Wayland has: who draws the window's frame, the compositor or the program, and a game
// that needs no OpenGL either way.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/seen.h"

#include <gtest/gtest.h>

namespace zepa::e2e {
namespace {

using Kind = Desktop::Kind;

class OnWayland : public ::testing::TestWithParam<Kind> {};

// The game draws no OpenGL, so nothing in it may load Qt's OpenGL buffer integration, which would
// bring Mesa and LLVM along: some 50 MB for nothing. Under sway, which draws the frame, and
// under weston and GNOME's mutter, which leave it to the game.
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

INSTANTIATE_TEST_SUITE_P(, OnWayland, ::testing::Values(Kind::Sway, Kind::Weston, Kind::Mutter),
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
            EXPECT_EQ(game.window().title, "ZEPA GAME ");
        }

        const QRect frame = game.frame(), place = game.place();
        ASSERT_GE(place.top() - frame.top(), 20 * scale) << "no title bar above the game";
        const QImage bar =
            desktop->grab(QRect(frame.topLeft(), QPoint(frame.right(), place.top() - 1)));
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

INSTANTIATE_TEST_SUITE_P(, LeavingFramesToTheProgram, ::testing::Values(Kind::Weston, Kind::Mutter),
                         testNameOf);

} // namespace
} // namespace zepa::e2e
