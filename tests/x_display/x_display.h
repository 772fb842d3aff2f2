// Windows on an X server read over plain xcb, for the end-to-end tests and the measuring tools.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// No toolkit: the measuring tools run beside the measured program and must cost it next to
// nothing, and the tests read what the X server and the window manager hold, not what Qt thinks.
#pragma once

#include <xcb/xcb.h>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zepa::xcb {

// A rectangle on the screen or in a window, in device pixels.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    bool contains(const Rect& other) const {
        return other.x >= x && other.y >= y && other.x + other.width <= x + width &&
               other.y + other.height <= y + height;
    }
    bool operator==(const Rect&) const = default;
};

// Pixels as 0xRRGGBB, row after row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// A connection of its own to the X server that DISPLAY names (or the one given).
class Display {
public:
    explicit Display(const char* name = nullptr);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool connected() const { return root_ != 0; }
    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return root_; }

    xcb_atom_t atom(const char* name) const;
    // A property's 32-bit values, such as _NET_FRAME_EXTENTS; empty where it is not set.
    std::vector<std::uint32_t> values(xcb_window_t window, const char* property,
                                      xcb_atom_t type) const;
    // The names of the atoms a property holds, such as _NET_WM_STATE.
    std::vector<std::string> atomNames(xcb_window_t window, const char* property) const;
    // A text property such as _NET_WM_NAME (UTF-8).
    std::string text(xcb_window_t window, const char* property) const;

    // Where a window's inside is on the screen, and how large.
    std::optional<Rect> placeOnScreen(xcb_window_t window) const;
    Rect screen() const { return placeOnScreen(root_).value_or(Rect()); }
    // The window and the frame the window manager draws around it (_NET_FRAME_EXTENTS); without
    // a window manager, the window alone.
    Rect frameAround(xcb_window_t window, Rect client) const;
    // The outermost window that holds it: the window manager's frame, or the window itself.
    xcb_window_t topLevel(xcb_window_t window) const;
    bool viewable(xcb_window_t window) const;

    // The process that says it owns the window (_NET_WM_PID), or -1.
    pid_t ownerOf(xcb_window_t window) const;
    // A viewable window of the process, at any depth (a window manager reparents it into its
    // frame), with the given _NET_WM_NAME where one is given; 0 when there is none yet.
    xcb_window_t findWindow(pid_t pid, const std::string& title = {}) const;
    // Every window of that name, in any state, of any process.
    std::vector<xcb_window_t> windowsNamed(const std::string& title) const;

    // What the area of a window (or of the root: the screen) shows; empty when unreadable.
    Picture grab(xcb_window_t window, Rect area) const;

    // Asks for the map notices of top-level windows; then waits for one of the process.
    void watchTopLevels();
    void discardEvents();
    xcb_window_t waitForMap(pid_t pid, std::chrono::steady_clock::time_point deadline);

    // The name of the EWMH window manager that runs, or an empty string when none does.
    std::string windowManager() const;
    // The square windows the window manager draws above the client area, left to right: its
    // title bar's buttons.
    std::vector<Rect> titleBarButtons(xcb_window_t window) const;

    // WM_NORMAL_HINTS: the least and the largest size the window allows, where it sets them.
    struct SizeLimits {
        std::optional<std::pair<int, int>> minimum;
        std::optional<std::pair<int, int>> maximum;
    };
    SizeLimits sizeLimits(xcb_window_t window) const;

    // Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW).
    void requestClose(xcb_window_t window);

private:
    std::vector<xcb_window_t> children(xcb_window_t window) const;

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};

} // namespace zepa::xcb
