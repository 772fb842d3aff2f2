// Every desktop the end-to-end tests run on, one entry each: adding a desktop is an entry in
// desktops.cpp and the code that starts it.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/e2e/driver.h"

#include <memory>
#include <vector>

namespace zepa::e2e {

// Something a desktop needs installed: a program, and the Debian package that brings it. The
// program is looked for before the desktop starts, unless only some releases' way of starting it
// runs the program (then the start code says what is missing); a package that brings no program
// of its own names none.
struct Need {
    const char* program;
    const char* package;
    bool always = true;
};

struct DesktopEntry {
    Desktop::Kind kind;
    // In the tests' names; each test's ctest label is e2e- and the name in lower case, which
    // tests/e2e/CMakeLists.txt reads from desktops.cpp.
    const char* name;
    bool wayland;     // programs on it are Wayland clients, else X11 ones
    bool drawsFrames; // it draws the frames of windows, else it leaves them to the programs
    std::vector<Need> needs;
    std::unique_ptr<Desktop> (*start)(const Desktop::Options& options);
};

// The table, in the order the tests run on it.
const std::vector<DesktopEntry>& desktops();
const DesktopEntry& entryOf(Desktop::Kind kind);
// The desktops the condition holds for, for a suite of tests to run on.
std::vector<Desktop::Kind> desktopsWhere(bool (*condition)(const DesktopEntry& desktop));

// Each desktop's start, in the file of its own kind.
std::unique_ptr<Desktop> startX11(Desktop::Kind kind, const Desktop::Options& options);
std::unique_ptr<Desktop> startSway(const Desktop::Options& options);
std::unique_ptr<Desktop> startWeston(const Desktop::Options& options);
std::unique_ptr<Desktop> startMutter(const Desktop::Options& options);
std::unique_ptr<Desktop> startGnomeShell(const Desktop::Options& options);
std::unique_ptr<Desktop> startKWin(const Desktop::Options& options);

} // namespace zepa::e2e
