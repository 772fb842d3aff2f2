// The game on a web page: the canvas, the page's controls and timers, each event forwarded to
// the round.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "course/random_source.h"
#include "drawing/surface.h"
#include "game/round.h"
#include "game/title_screen.h"
#include "web/canvas_label_writer.h"

#include <emscripten/val.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zepa {

// What the page takes from the browser's theme: its system colours and text size.
struct PageTheme {
    Colour buttonFace;
    LabelTheme labels;
    double buttonFontPixels; // the controls' own text size, before any zoom
};

class WebGame {
public:
    // Takes over the page's elements (web/index.html) and shows the title.
    WebGame();
    ~WebGame();
    WebGame(const WebGame&) = delete;
    WebGame& operator=(const WebGame&) = delete;

    // The page's events: the main button's click (a left click or the keyboard), a press and a
    // release of any pointer button on it, and the exit button's click.
    void mainClick();
    void mainDown();
    void mainUp();
    void exitClick();

    // Ctrl+Plus, Ctrl+Minus and Ctrl+0: the whole game magnified by a whole number, 1 to 4.
    static constexpr int MaxZoom = 4;
    void zoomIn();
    void zoomOut();
    void zoomReset();
    int zoom() const { return zoom_; }

    // The viewport or the device pixel ratio changed: the picture is made anew for it.
    void relayout();

private:
    static void gaugeTimer(void* game);
    static void motionTimer(void* game);
    void sync();
    void applyInterval(long& timer, int& running, int interval, void (*tick)(void*));
    void stopTimers();
    void setZoom(int zoom);
    int largestZoomThatFits() const;
    void placeControls();
    void repaint(const PixelRects& changed);
    void paintDevice(const PixelRect& device);
    const std::vector<std::uint32_t>& sharpLabel(int index, const PixelRect& device);
    void announce(const std::string& text);

    emscripten::val document_;
    emscripten::val page_; // what holds the game: canvas and controls
    emscripten::val canvas_;
    emscripten::val context_;
    emscripten::val mainButton_;
    emscripten::val exitButton_;
    emscripten::val levelList_;
    emscripten::val levelLabel_;
    emscripten::val gauge_;
    emscripten::val liveRegion_;
    PageTheme theme_;
    CanvasLabelWriter letters_;
    RandomSource random_;
    DrawingSurface surface_;
    Round round_;

    long gaugeTimer_ = 0, motionTimer_ = 0;    // emscripten's ids; 0 is none
    int gaugeRunning_ = 0, motionRunning_ = 0; // their intervals; 0 is stopped
    std::optional<GameStateValue> shownState_;
    std::string shownCaption_;
    int shownGauge_ = -1;
    bool ended_ = false;

    int zoom_ = 1;
    double scale_ = 1; // device pixels per surface pixel: the zoom times the ratio
    int deviceWidth_ = 0, deviceHeight_ = 0;
    std::unique_ptr<std::uint32_t[]> shown_; // the canvas's device pixels, R, G, B, A in memory
    std::vector<std::vector<std::uint32_t>> sharpLabels_; // each label's box at this scale, alike
};

} // namespace zepa
