// Runs the GoogleTest suites inside a QApplication on Qt's offscreen platform.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

int main(int argc, char* argv[]) {
    // Widget tests need no display; a private runtime folder keeps Qt from warning.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        std::string folder = "/tmp/zepa-test-XXXXXX";
        if (mkdtemp(folder.data()) != nullptr)
            setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
