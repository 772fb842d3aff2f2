// What only Wayland has: the compositor draws the window's frame, so the game needs no OpenGL.
#include "tests/e2e/seen.h"

#include <gtest/gtest.h>

namespace zepa::e2e {
namespace {

// sway draws window frames itself, so nothing in the game needs Qt's OpenGL buffer integration,
// which would bring Mesa and LLVM along: some 50 MB for nothing.
TEST(Sway, TheGameLoadsNoOpenGLItDoesNotDraw) {
    const auto desktop = Desktop::start(Desktop::Kind::Sway, {});
    ASSERT_EQ(desktop->problem().toStdString(), "");
    Game game(*desktop);
    ASSERT_TRUE(isUp(game));
    game.park();
    game.waitFor([](const Shot& s) { return titleMismatches(s) == 0; });
    const QStringList files = game.mappedFiles();
    ASSERT_FALSE(files.isEmpty()) << "the game's memory map cannot be read";
    QStringList loaded;
    for (const QString& path : files)
        if (path.contains("libEGL_mesa") || path.contains("libLLVM") || path.endsWith("_dri.so"))
            loaded.append(path);
    EXPECT_TRUE(loaded.isEmpty()) << "loaded: " << loaded.join(", ").toStdString();
}

} // namespace
} // namespace zepa::e2e
