// Runs the benchmarks inside a QApplication on Qt's offscreen platform; run.sh holds the figures
// in the JSON that Google Benchmark writes to its budgets.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

int main(int argc, char* argv[]) {
    // The figures are the game's own work, not a display server's: no display is needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        std::string folder = "/tmp/zepa-bench-XXXXXX";
        if (mkdtemp(folder.data()) != nullptr)
            setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
