// A pointer for the Wayland end-to-end tests: gives sway's seat a virtual pointer and moves and
// clicks it as the lines on standard input say.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
//
//   zepa_virtual_pointer WIDTH HEIGHT    the layout's size in logical pixels, as the compositor
//                                        reports it (at 125% no whole output scale gives it)
//
//   move X Y         the pointer to (X, Y) in the layout's logical pixels
//   press BUTTON     BUTTON is left, middle or right
//   release BUTTON
//   click BUTTON     a press and its release
//
// Each command is answered "ok" once the compositor has taken it (or "error ..."), so that the
// test knows its input is on its way to the window before it looks at the screen. The pointer
// lives until standard input ends: a seat whose only pointer goes away has none at all.
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

namespace {

// Linux input event codes of the mouse buttons, as the compositor passes them on.
constexpr std::uint32_t ButtonLeft = 0x110;
constexpr std::uint32_t ButtonRight = 0x111;
constexpr std::uint32_t ButtonMiddle = 0x112;

// The interface versions this helper speaks; the compositor may offer newer ones.
constexpr std::uint32_t SeatVersion = 1;
constexpr std::uint32_t PointerManagerVersion = 1;

struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    auto* globals = static_cast<Globals*>(data);
    const auto bindAt = [&](const wl_interface* wanted, std::uint32_t highest) {
        return wl_registry_bind(registry, name, wanted, version < highest ? version : highest);
    };
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr)
        globals->seat = static_cast<wl_seat*>(bindAt(&wl_seat_interface, SeatVersion));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        globals->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            bindAt(&zwlr_virtual_pointer_manager_v1_interface, PointerManagerVersion));
}

void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}

// Milliseconds of a clock that only goes forward. Qt tells a double-click by the times of the
// presses, so the events carry real times: with all times equal every second press would be one.
std::uint32_t now() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::optional<std::uint32_t> buttonCode(const std::string& name) {
    if (name == "left")
        return ButtonLeft;
    if (name == "right")
        return ButtonRight;
    if (name == "middle")
        return ButtonMiddle;
    return std::nullopt;
}

class Pointer {
public:
    Pointer(zwlr_virtual_pointer_v1* pointer, std::uint32_t width, std::uint32_t height)
        : pointer_(pointer), width_(width), height_(height) {}
    Pointer(const Pointer&) = delete;
    Pointer& operator=(const Pointer&) = delete;
    ~Pointer() { zwlr_virtual_pointer_v1_destroy(pointer_); }

    // Runs one command line; returns the answer.
    std::string run(const std::string& line) {
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        if (verb == "move") {
            long x = -1, y = -1;
            if (!(words >> x >> y) || x < 0 || y < 0 || x > long(width_) || y > long(height_))
                return "error: move needs X Y inside " + std::to_string(width_) + "x" +
                       std::to_string(height_);
            zwlr_virtual_pointer_v1_motion_absolute(pointer_, now(), std::uint32_t(x),
                                                    std::uint32_t(y), width_, height_);
            zwlr_virtual_pointer_v1_frame(pointer_);
            return "ok";
        }
        std::string name;
        words >> name;
        const std::optional<std::uint32_t> button = buttonCode(name);
        if (!button)
            return "error: unknown button '" + name + "'";
        if (verb == "press" || verb == "click")
            send(*button, WL_POINTER_BUTTON_STATE_PRESSED);
        if (verb == "release" || verb == "click")
            send(*button, WL_POINTER_BUTTON_STATE_RELEASED);
        if (verb != "press" && verb != "release" && verb != "click")
            return "error: unknown command '" + verb + "'";
        return "ok";
    }

private:
    void send(std::uint32_t button, wl_pointer_button_state state) {
        zwlr_virtual_pointer_v1_button(pointer_, now(), button, state);
        zwlr_virtual_pointer_v1_frame(pointer_);
    }

    zwlr_virtual_pointer_v1* pointer_;
    std::uint32_t width_;
    std::uint32_t height_;
};

} // namespace

int main(int argc, char* argv[]) {
    const long width = argc == 3 ? std::strtol(argv[1], nullptr, 10) : 0;
    const long height = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "usage: zepa_virtual_pointer WIDTH HEIGHT\n");
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "virtual_pointer: no Wayland display\n");
        return 1;
    }
    Globals globals;
    const wl_registry_listener registryListener{onGlobal, onGlobalRemove};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display); // the globals
    if (globals.manager == nullptr) {
        std::fprintf(stderr, "virtual_pointer: the compositor offers no %s\n",
                     zwlr_virtual_pointer_manager_v1_interface.name);
        return 1;
    }

    {
        // Absolute motion maps the extent onto the whole layout; with the layout's own size as
        // the extent, a place in logical pixels is its own coordinate.
        Pointer pointer(
            zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager, globals.seat),
            std::uint32_t(width), std::uint32_t(height));
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line.empty())
                continue;
            const std::string answer = pointer.run(line);
            if (wl_display_roundtrip(display) < 0) {
                std::fprintf(stderr, "virtual_pointer: lost the compositor\n");
                return 1;
            }
            std::cout << answer << std::endl;
        }
    }
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
