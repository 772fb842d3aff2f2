// The table of the desktops the end-to-end tests run on, and what is looked up in it.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/desktops.h"

#include <QStandardPaths>

#include <algorithm>

namespace zepa::e2e {

namespace {

using Kind = Desktop::Kind;

// What every desktop that runs on a private Xvfb needs: the server, and the tool that gives it
// pointer and keys.
constexpr Need Xvfb{"Xvfb", "xvfb"};
constexpr Need Xdotool{"xdotool", "xdotool"};
constexpr Need DBus{"dbus-daemon", "dbus-daemon"};

} // namespace

// Each entry's name is read by tests/e2e/CMakeLists.txt, one per line as `.name = "..."`.
const std::vector<DesktopEntry>& desktops() {
    static const std::vector<DesktopEntry> table{
        {.kind = Kind::Xvfb,
         .name = "Xvfb",
         .wayland = false,
         .drawsFrames = false, // no window manager: no frame at all
         .needs = {Xvfb, Xdotool},
         .start = [](const Desktop::Options& options) { return startX11(Kind::Xvfb, options); }},
        {.kind = Kind::Openbox,
         .name = "Openbox",
         .wayland = false,
         .drawsFrames = true,
         .needs = {Xvfb, Xdotool, {"openbox", "openbox"}, {"wmctrl", "wmctrl"}},
         .start = [](const Desktop::Options& options) { return startX11(Kind::Openbox, options); }},
        {.kind = Kind::Sway,
         .name = "Sway",
         .wayland = true,
         .drawsFrames = true,
         .needs = {{"sway", "sway"}, {"swaymsg", "sway"}, {"grim", "grim"}, {"wtype", "wtype"}},
         .start = startSway},
        {.kind = Kind::Weston,
         .name = "Weston",
         .wayland = true,
         .drawsFrames = false,
         .needs = {Xvfb, Xdotool, {"weston", "weston"}, {"weston-debug", "weston"}},
         .start = startWeston},
        // GNOME: mutter nested on Xvfb where it still nests (GNOME 48 and before), else GNOME
        // Shell headless, which needs a PipeWire daemon for its remote desktop's pointer.
        {.kind = Kind::Mutter,
         .name = "Mutter",
         .wayland = true,
         .drawsFrames = false,
         .needs = {{"mutter", "mutter"},
                   DBus,
                   {"Xvfb", "xvfb", false},
                   {"xdotool", "xdotool", false},
                   {"gnome-shell", "gnome-shell", false},
                   {"pipewire", "pipewire-bin", false}},
         .start = startMutter},
        // KDE Plasma's KWin, nested on Xvfb, with its plugins and its Breeze frames; Plasma 6 sets
        // a display's scale with KDE's display tool.
        {.kind = Kind::KWin,
         .name = "KWin",
         .wayland = true,
         .drawsFrames = true,
         .needs = {Xvfb,
                   Xdotool,
                   DBus,
                   {"kwin_wayland", "kwin-wayland"},
                   {nullptr, "kwin-common"},
                   {nullptr, "kwin-style-breeze"},
                   {"kscreen-doctor", "libkscreen-bin", false}},
         .start = startKWin},
    };
    return table;
}

const DesktopEntry& entryOf(Desktop::Kind kind) {
    const auto& table = desktops();
    return *std::find_if(table.begin(), table.end(),
                         [kind](const DesktopEntry& entry) { return entry.kind == kind; });
}

std::vector<Desktop::Kind> desktopsWhere(bool (*condition)(const DesktopEntry& desktop)) {
    std::vector<Desktop::Kind> kinds;
    for (const DesktopEntry& entry : desktops())
        if (condition(entry))
            kinds.push_back(entry.kind);
    return kinds;
}

std::string Desktop::name(Kind kind) {
    return entryOf(kind).name;
}

std::unique_ptr<Desktop> Desktop::start(Kind kind, const Options& options) {
    return entryOf(kind).start(options);
}

Desktop::Desktop(Kind kind) : kind_(kind) {
    for (const Need& need : entryOf(kind).needs)
        if (need.program != nullptr && need.always &&
            QStandardPaths::findExecutable(need.program).isEmpty()) {
            problem_ = QStringLiteral("%1 is not installed (scripts/deps.sh e2e installs %2)")
                           .arg(need.program, need.package);
            return;
        }
}

} // namespace zepa::e2e
