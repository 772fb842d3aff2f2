// Runs the GoogleTest suites inside a QApplication on Qt's offscreen platform.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps parts of its cache behind offsets rather than pointers, so LeakSanitizer takes
// them for leaks; they are the font library's, never the game's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

int main(int argc, char* argv[]) {
    // Widget tests need no display; a private runtime folder keeps Qt from warning. The offscreen
    // screen is made as large as a desktop's, so that every zoom fits on it.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || std::strcmp(platform, "offscreen") == 0)
        setenv("QT_QPA_PLATFORM", "offscreen:configfile=" ZEPA_OFFSCREEN_CONFIG, 1);
    // The folder goes when the tests end, so that runs leave nothing behind in /tmp.
    std::string runtimeFolder;
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        std::string folder = "/tmp/zepa-test-XXXXXX";
        if (mkdtemp(folder.data()) != nullptr) {
            setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
            runtimeFolder = folder;
        }
    }
    int status = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    if (!runtimeFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtimeFolder, ignored);
    }
    return status;
}
