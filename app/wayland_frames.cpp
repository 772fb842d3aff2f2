// Asks the Wayland compositor, over a short connection of its own, whether it draws window frames.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The Wayland client library is opened only here, when the question is asked: the game asks on
// Wayland alone, where Qt's own Wayland platform has the library loaded already, so on X11 it
// loads neither it nor the libffi it brings. Only the library's types come from its header; the
// few functions are looked up in it, and the header's inline wrappers, which would bind to the
// library at link time, are written out with them.
#include "app/wayland_frames.h"

#include <wayland-client.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace zepa {

namespace {

// The library's run-time name, as its package installs it.
constexpr const char* WaylandClientLibrary = "libwayland-client.so.0";

void announced(void* data, wl_registry* /*registry*/, std::uint32_t /*name*/, const char* interface,
               std::uint32_t /*version*/) {
    if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0)
        *static_cast<bool*>(data) = true;
}

void withdrawn(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

const wl_registry_listener RegistryListener{announced, withdrawn};

// The functions of the library the question takes, looked up once it is open.
class WaylandClient {
public:
    WaylandClient() : library_(dlopen(WaylandClientLibrary, RTLD_NOW | RTLD_LOCAL)) {
        if (library_ == nullptr)
            return;
        found_ = find(connect, "wl_display_connect") && find(roundtrip, "wl_display_roundtrip") &&
                 find(disconnect, "wl_display_disconnect") &&
                 find(marshalFlags, "wl_proxy_marshal_flags") &&
                 find(addListener, "wl_proxy_add_listener") && find(destroy, "wl_proxy_destroy") &&
                 find(version, "wl_proxy_get_version") &&
                 find(registryInterface, "wl_registry_interface");
    }
    ~WaylandClient() {
        if (library_ != nullptr)
            dlclose(library_);
    }
    WaylandClient(const WaylandClient&) = delete;
    WaylandClient& operator=(const WaylandClient&) = delete;

    bool usable() const { return found_; }

    // wl_display_get_registry, as the library's header writes it.
    wl_registry* registryOf(wl_display* display) const {
        auto* proxy = reinterpret_cast<wl_proxy*>(display);
        return reinterpret_cast<wl_registry*>(marshalFlags(
            proxy, WL_DISPLAY_GET_REGISTRY, registryInterface, version(proxy), 0, nullptr));
    }

    decltype(&wl_display_connect) connect = nullptr;
    decltype(&wl_display_roundtrip) roundtrip = nullptr;
    decltype(&wl_display_disconnect) disconnect = nullptr;
    decltype(&wl_proxy_marshal_flags) marshalFlags = nullptr;
    decltype(&wl_proxy_add_listener) addListener = nullptr;
    decltype(&wl_proxy_destroy) destroy = nullptr;
    decltype(&wl_proxy_get_version) version = nullptr;
    const wl_interface* registryInterface = nullptr;

private:
    template <typename Pointer> bool find(Pointer& pointer, const char* name) {
        pointer = reinterpret_cast<Pointer>(dlsym(library_, name));
        return pointer != nullptr;
    }

    void* library_;
    bool found_ = false;
};

} // namespace

bool compositorDrawsFrames() {
    // A connection handed over in WAYLAND_SOCKET can be taken once only, and it is the toolkit's.
    if (std::getenv("WAYLAND_SOCKET") != nullptr)
        return false;
    const WaylandClient client;
    if (!client.usable())
        return false;
    wl_display* display = client.connect(nullptr);
    if (display == nullptr)
        return false;
    bool drawsFrames = false;
    wl_registry* registry = client.registryOf(display);
    client.addListener(
        reinterpret_cast<wl_proxy*>(registry),
        reinterpret_cast<void (**)()>(const_cast<wl_registry_listener*>(&RegistryListener)),
        &drawsFrames);
    client.roundtrip(display);
    client.destroy(reinterpret_cast<wl_proxy*>(registry));
    client.disconnect(display);
    return drawsFrames;
}

} // namespace zepa
