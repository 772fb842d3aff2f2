// Windows on an X server read over plain xcb: places, properties, pictures and close requests.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/x_display/x_display.h"

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace zepa::xcb {

namespace {

// xcb replies are malloc'ed and freed by the caller.
template <typename T> struct FreeDeleter {
    // Runs only for a non-null pointer, since unique_ptr skips its deleter when it holds null, so
    // a failed request needs no extra care here.
    void operator()(T* pointer) const { std::free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter<T>>;
// Takes ownership of a raw reply and deduces T, so callers need not spell out the long xcb reply
// types. A failed request gives an empty Reply, which each caller tests before reading it.
template <typename T> Reply<T> reply(T* raw) {
    return Reply<T>(raw);
}

// WM_NORMAL_HINTS: the flags for a minimum and a maximum size, and where those sizes stand.
constexpr std::uint32_t MinimumSizeFlag = 1U << 4;
constexpr std::uint32_t MaximumSizeFlag = 1U << 5;
// Positions count 32-bit values from the start of the property, with the flags at 0. Each size
// takes two places, width then height: 5 and 6 for the minimum, 7 and 8 for the maximum.
constexpr std::size_t MinimumSizeAt = 5;
constexpr std::size_t MaximumSizeAt = 7;
// The smallest title-bar button taken for one; smaller squares are frame corners.
constexpr int SmallestButton = 8;

} // namespace

// A failed connection leaves root_ at 0, which is what connected() tests. xcb_connect gives back
// an object even on failure, so connection_ is still valid to ask for its error and to disconnect.
Display::Display(const char* name) {
    int screenNumber = 0;
    connection_ = xcb_connect(name, &screenNumber);
    if (xcb_connection_has_error(connection_) != 0)
        return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // Screens form a list that can only be walked. A display name ending in ".1" sets screenNumber
    // to 1 and so steps once; the rem test stops the walk at the end of the list.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem > 0)
        root_ = screens.data->root;
}

Display::~Display() {
    // Also needed after a failed connect, because xcb hands out an object to release in that case
    // too.
    xcb_disconnect(connection_);
}

// The 0 (only_if_exists) makes the server create an unknown atom, so XCB_ATOM_NONE comes back only
// when the request itself fails. Nothing is cached: each call waits for the server.
xcb_atom_t Display::atom(const char* name) const {
    const auto answer = reply(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, std::uint16_t(std::strlen(name)), name),
        nullptr));
    return answer ? answer->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::vector<std::uint32_t> Display::values(xcb_window_t window, const char* property,
                                           xcb_atom_t type) const {
    constexpr std::uint32_t Longest = 1 << 16; // in 32-bit units: room for a window's icons
    const auto answer = reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, atom(property), type, 0, Longest),
        nullptr));
    // Only 32-bit items may be read as uint32_t. An unset property has format 0 and ends here as
    // well, so callers can't tell it from a failed request or an empty list.
    if (!answer || answer->format != 32)
        return {};
    const auto* begin = static_cast<const std::uint32_t*>(xcb_get_property_value(answer.get()));
    // The length is in bytes: 16 bytes make 4 values. The vector copies them before the reply is
    // freed on return.
    return {begin, begin + xcb_get_property_value_length(answer.get()) / 4};
}

std::vector<std::string> Display::atomNames(xcb_window_t window, const char* property) const {
    std::vector<std::string> names;
    for (const std::uint32_t value : values(window, property, XCB_ATOM_ATOM)) {
        const auto name = reply(
            xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, value), nullptr));
        // An atom without a readable name is left out, so the result can be shorter than the
        // property.
        if (name)
            names.emplace_back(xcb_get_atom_name_name(name.get()),
                               std::size_t(xcb_get_atom_name_name_length(name.get())));
    }
    return names;
}

// Accepts any property type, because text may be stored as UTF8_STRING or STRING; only the 8-bit
// format is checked. The limit of 1024 counts 32-bit units, so longer text is cut at 4096 bytes.
std::string Display::text(xcb_window_t window, const char* property) const {
    const auto answer =
        reply(xcb_get_property_reply(connection_,
                                     xcb_get_property(connection_, 0, window, atom(property),
                                                      XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                                     nullptr));
    if (!answer || answer->format != 8)
        return {};
    // The value has no terminating zero, so its length must be passed along.
    return {static_cast<const char*>(xcb_get_property_value(answer.get())),
            std::size_t(xcb_get_property_value_length(answer.get()))};
}

std::optional<Rect> Display::placeOnScreen(xcb_window_t window) const {
    const auto size =
        reply(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    // Geometry gives a position relative to the parent, which is a frame once a window manager has
    // reparented the window. Translating the window's own (0, 0) to the root gives the screen
    // position: inside a frame at (100, 100) with offset (4, 30), it is (104, 130).
    const auto place = reply(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
    // The window can be destroyed between the two requests, so both answers are needed.
    if (!size || !place)
        return std::nullopt;
    return Rect{place->dst_x, place->dst_y, size->width, size->height};
}

Rect Display::frameAround(xcb_window_t window, Rect client) const {
    const std::vector<std::uint32_t> extents =
        values(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    if (extents.size() != 4)
        return client;
    // The property's order is left, right, top, bottom. With 4, 4, 30, 4 a client of 800x600 at
    // (100, 100) gives a frame of 808x634 at (96, 70).
    const int left = int(extents[0]), right = int(extents[1]), top = int(extents[2]),
              bottom = int(extents[3]);
    return Rect{client.x - left, client.y - top, client.width + left + right,
                client.height + top + bottom};
}

std::vector<xcb_window_t> Display::children(xcb_window_t window) const {
    const auto tree =
        reply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
    if (!tree)
        return {};
    const xcb_window_t* first = xcb_query_tree_children(tree.get());
    return {first, first + xcb_query_tree_children_length(tree.get())};
}

// Climbs parent by parent until the next one is the root. The root has no parent and is returned
// itself; if a query fails, the last window reached is returned.
xcb_window_t Display::topLevel(xcb_window_t window) const {
    for (;;) {
        const auto tree =
            reply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
        if (!tree || tree->parent == root_ || tree->parent == XCB_NONE)
            return window;
        window = tree->parent;
    }
}

bool Display::viewable(xcb_window_t window) const {
    const auto attributes = reply(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr));
    // Viewable means that the window and all its ancestors are mapped; it may still be covered by
    // others or lie off the screen.
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

pid_t Display::ownerOf(xcb_window_t window) const {
    const std::vector<std::uint32_t> pid = values(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
    return pid.size() == 1 ? static_cast<pid_t>(pid[0]) : -1;
}

xcb_window_t Display::findWindow(pid_t pid, const std::string& title) const {
    // The server lists children from bottom to top and the walk takes from the back, so windows
    // higher in the stack are tried first.
    std::vector<xcb_window_t> pending = children(root_);
    while (!pending.empty()) {
        const xcb_window_t window = pending.back();
        pending.pop_back();
        // Skipping the whole subtree loses nothing, since no window below an unviewable one can be
        // viewable.
        if (!viewable(window))
            continue;
        if (ownerOf(window) == pid && (title.empty() || text(window, "_NET_WM_NAME") == title))
            return window;
        const std::vector<xcb_window_t> inside = children(window);
        pending.insert(pending.end(), inside.begin(), inside.end());
    }
    return 0;
}

std::vector<xcb_window_t> Display::windowsNamed(const std::string& title) const {
    std::vector<xcb_window_t> found;
    std::vector<xcb_window_t> pending = children(root_);
    while (!pending.empty()) {
        const xcb_window_t window = pending.back();
        pending.pop_back();
        // Unmapped windows count here, unlike in findWindow, and the walk goes on below a match,
        // so a frame and its client with the same name are both returned.
        if (text(window, "_NET_WM_NAME") == title)
            found.push_back(window);
        const std::vector<xcb_window_t> inside = children(window);
        pending.insert(pending.end(), inside.begin(), inside.end());
    }
    return found;
}

Picture Display::grab(xcb_window_t window, Rect area) const {
    Picture picture;
    if (area.empty())
        return picture;
    const auto image = reply(xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, std::int16_t(area.x),
                      std::int16_t(area.y), std::uint16_t(area.width), std::uint16_t(area.height),
                      ~0U),
        nullptr));
    const std::size_t count = std::size_t(area.width) * std::size_t(area.height);
    // A 24-bit screen sends 32 bits a pixel, blue in the lowest byte.
    if (!image || std::size_t(xcb_get_image_data_length(image.get())) < count * 4)
        return picture;
    picture.width = area.width;
    picture.height = area.height;
    picture.pixels.resize(count);
    std::memcpy(picture.pixels.data(), xcb_get_image_data(image.get()), count * 4);
    for (std::uint32_t& pixel : picture.pixels)
        pixel &= 0xFFFFFFU;
    return picture;
}

// Call this before the window can appear: the server sends no notices for windows mapped earlier,
// and waitForMap would wait in vain.
void Display::watchTopLevels() {
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    // No reply is awaited here, so without the flush the request could stay in xcb's buffer.
    xcb_flush(connection_);
}

void Display::discardEvents() {
    // Never blocks: it ends once no event is at hand. Used before waitForMap, it keeps older map
    // notices from being taken for new ones.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
        std::free(event);
}

xcb_window_t Display::waitForMap(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
    for (;;) {
        // The queue is emptied before every poll because xcb may already have read events from the
        // socket while waiting for a reply, as in ownerOf below. Poll would not report those.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            xcb_window_t mapped = 0;
            // The top bit marks events sent by another client and is masked off to leave the
            // event's type.
            if ((event->response_type & ~0x80) == XCB_MAP_NOTIFY)
                mapped = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
            // The window id was copied out above, so the event can go before ownerOf makes its own
            // request.
            std::free(event);
            if (mapped != 0 && ownerOf(mapped) == pid)
                return mapped;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Tested after the queue is drained, so a notice already received counts even when the
        // deadline has passed. A broken connection also ends the wait.
        if (left.count() <= 0 || xcb_connection_has_error(connection_) != 0)
            return 0;
        poll(&descriptor, 1, static_cast<int>(left.count()));
    }
}

std::string Display::windowManager() const {
    // A window manager owns the screen's WM_S selection; an EWMH one names itself on the window
    // that _NET_SUPPORTING_WM_CHECK points to, which points to itself. A manager that has ended
    // may leave the root property behind, but never a live window that points to itself.
    const auto owner = reply(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, atom("WM_S0")), nullptr));
    if (!owner || owner->owner == XCB_NONE)
        return {};
    const std::vector<std::uint32_t> check =
        values(root_, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    // The size is tested first, so check[0] exists when it is read.
    if (check.size() != 1 || values(check[0], "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW) != check)
        return {};
    return text(check[0], "_NET_WM_NAME");
}

std::vector<Rect> Display::titleBarButtons(xcb_window_t window) const {
    std::vector<Rect> buttons;
    const std::optional<Rect> client = placeOnScreen(window);
    // Without a frame this is the client itself, and no window can be inside it and above its top
    // edge at once, so the result is empty.
    const std::optional<Rect> frame = placeOnScreen(topLevel(window));
    if (!client || !frame)
        return buttons;
    std::vector<xcb_window_t> pending{topLevel(window)};
    while (!pending.empty()) {
        const xcb_window_t parent = pending.back();
        pending.pop_back();
        for (const xcb_window_t child : children(parent)) {
            if (!viewable(child))
                continue;
            pending.push_back(child);
            const std::optional<Rect> place = placeOnScreen(child);
            // All places are in screen coordinates and compare directly. With the client's top at
            // 130, a 24x24 square at y 103 ends at 127 and counts; one at y 110 ends at 134 and
            // does not.
            if (place && place->width == place->height && place->width >= SmallestButton &&
                frame->contains(*place) && place->y + place->height <= client->y)
                buttons.push_back(*place);
        }
    }
    // The walk follows the window tree, not the screen, so the order from left to right has to be
    // made here.
    std::sort(buttons.begin(), buttons.end(),
              [](const Rect& a, const Rect& b) { return a.x < b.x; });
    return buttons;
}

Display::SizeLimits Display::sizeLimits(xcb_window_t window) const {
    const std::vector<std::uint32_t> hints =
        values(window, "WM_NORMAL_HINTS", XCB_ATOM_WM_SIZE_HINTS);
    SizeLimits limits;
    // At least 9 values are needed, as the maximum height is read at position 8. A shorter or
    // unset property leaves both limits empty.
    if (hints.size() <= MaximumSizeAt + 1)
        return limits;
    // The sizes hold meaning only when their flag is set: flags of 0x30 give both limits, 0x10 the
    // minimum alone.
    if ((hints[0] & MinimumSizeFlag) != 0)
        limits.minimum = {int(hints[MinimumSizeAt]), int(hints[MinimumSizeAt + 1])};
    if ((hints[0] & MaximumSizeFlag) != 0)
        limits.maximum = {int(hints[MaximumSizeAt]), int(hints[MaximumSizeAt + 1])};
    return limits;
}

// The program decides what to do with the message, so the window may still exist when this
// returns.
void Display::requestClose(xcb_window_t window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the message to the client that created the
    // window, whatever events that client selected.
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
}

} // namespace zepa::xcb
