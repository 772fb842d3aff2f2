// Asks the Wayland compositor, over a short connection of its own, whether it draws window frames.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/wayland_frames.h"

#include <wayland-client.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace zepa {

namespace {

void announced(void* data, wl_registry* /*registry*/, std::uint32_t /*name*/, const char* interface,
               std::uint32_t /*version*/) {
    if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0)
        *static_cast<bool*>(data) = true;
}

void withdrawn(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

const wl_registry_listener RegistryListener{announced, withdrawn};

} // namespace

bool compositorDrawsFrames() {
    // A connection handed over in WAYLAND_SOCKET can be taken once only, and it is the toolkit's.
    if (std::getenv("WAYLAND_SOCKET") != nullptr)
        return false;
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr)
        return false;
    bool drawsFrames = false;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &drawsFrames);
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return drawsFrames;
}

} // namespace zepa
