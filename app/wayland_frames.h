// Whether the Wayland compositor this program talks to draws the frames of its windows itself.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zepa {

// True when the compositor offers server-side window frames (the xdg-decoration protocol). Asks
// it over a short connection of its own; false where there is no compositor to ask.
bool compositorDrawsFrames();

} // namespace zepa
