// The web page's entry points: the game as a class that the page's script makes and calls.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/web_game.h"

#include <emscripten/bind.h>

EMSCRIPTEN_BINDINGS(zepa_game) {
    using zepa::WebGame;
    emscripten::class_<WebGame>("Game")
        .constructor<>()
        .function("mainClick", &WebGame::mainClick)
        .function("mainDown", &WebGame::mainDown)
        .function("mainUp", &WebGame::mainUp)
        .function("exitClick", &WebGame::exitClick)
        .function("zoomIn", &WebGame::zoomIn)
        .function("zoomOut", &WebGame::zoomOut)
        .function("zoomReset", &WebGame::zoomReset)
        .function("relayout", &WebGame::relayout);
}
