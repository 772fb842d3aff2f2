// The game on a web page: controls at their places, pointer, key and timer events turned into
// round handlers, and the surface shown on a canvas of device pixels.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/web_game.h"

#include "drawing/magnify.h"
#include "game/controls.h"

#include <emscripten/eventloop.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace zepa {

using emscripten::val;

namespace {

val byId(const val& document, const char* id) {
    return document.call<val>("getElementById", std::string(id));
}

val computedStyle(const val& element) {
    return val::global("getComputedStyle")(element);
}

// The browser's system colours and the size of its controls' text, read off the page itself.
PageTheme readPageTheme(const val& document, const val& control) {
    val probe = document.call<val>("createElement", std::string("span"));
    document["body"].call<void>("appendChild", probe);
    const auto systemColour = [&](const char* name) {
        probe["style"].set("color", std::string(name));
        return colourFromCss(computedStyle(probe)["color"].as<std::string>());
    };
    const Colour face = usableButtonFace(systemColour("ButtonFace"));
    const Colour buttonText = systemColour("ButtonText");
    const Colour windowText = systemColour("CanvasText");
    probe.call<void>("remove");
    // "13.3333px": CSS gives every font size in pixels.
    const double pixels = std::stod(computedStyle(control)["fontSize"].as<std::string>());
    constexpr double PointsPerPixel = 72.0 / 96.0;
    return {face, {buttonText, windowText, {pixels * PointsPerPixel, 0}}, pixels};
}

// The pixels of a picture, worked out as 0xFFRRGGBB, turned into the canvas's order in place.
void toCanvasOrder(std::uint32_t* pixels, int width, int height, int stride) {
    for (int r = 0; r < height; ++r, pixels += stride)
        for (int c = 0; c < width; ++c)
            pixels[c] = inOtherOrder(pixels[c]);
}

std::string px(double pixels) {
    return std::to_string(pixels) + "px";
}

void place(const val& element, const PixelRect& rect, int zoom) {
    val style = element["style"];
    style.set("left", px(rect.left * zoom));
    style.set("top", px(rect.top * zoom));
    style.set("width", px(rect.width * zoom));
    style.set("height", px(rect.height * zoom));
}

bool whole(double scale) {
    return std::abs(scale - std::round(scale)) < 1e-6;
}

// The device pixels that show a rectangle of surface pixels: those whose centres it covers.
PixelRect centresIn(const PixelRect& rect, double scale) {
    const auto first = [scale](int edge) {
        return static_cast<int>(std::ceil(edge * scale - 0.5));
    };
    const int left = first(rect.left), top = first(rect.top);
    return {left, top, first(rect.left + rect.width) - left, first(rect.top + rect.height) - top};
}

} // namespace

WebGame::WebGame()
    : document_(val::global("document")), page_(byId(document_, "game")),
      canvas_(byId(document_, "field")), context_(val::null()),
      mainButton_(byId(document_, "main")), exitButton_(byId(document_, "exit")),
      levelList_(byId(document_, "level")), levelLabel_(byId(document_, "level-label")),
      gauge_(byId(document_, "gauge")), liveRegion_(byId(document_, "said")),
      theme_(readPageTheme(document_, mainButton_)), random_(RandomSource::clockSeed()),
      surface_(theme_.buttonFace, letters_), round_(surface_, random_) {
    // Read before anything on the page changes, while its layout still holds: asked after, the
    // viewport's size would lay the whole page out once more before its first frame.
    const int zoom = largestZoomThatFits();
    document_.set("title", std::string(WindowCaption));
    document_["body"]["style"].set("backgroundColor", cssColour(theme_.buttonFace));
    canvas_.call<void>("setAttribute", std::string("aria-label"), std::string(FieldName));

    exitButton_.set("textContent", std::string(Command2Caption));
    byId(document_, "exit-what").set("textContent", std::string(ExitDescription));
    val items = byId(document_, "levels");
    for (const std::string_view level : LevelTexts) {
        val item = document_.call<val>("createElement", std::string("option"));
        item.set("value", std::string(level));
        items.call<void>("appendChild", item);
    }
    levelList_.set("value", std::string(LevelTexts[FirstLevel]));
    byId(document_, "level-what").set("textContent", std::string(LevelListDescription));
    gauge_.call<void>("setAttribute", std::string("aria-label"), std::string(GaugeName));
    gauge_.call<void>("setAttribute", std::string("aria-valuemax"), GaugeSegments);

    addGameLabels(surface_, theme_.labels);
    surface_.ClearSurface();
    levelLabel_.set("textContent", std::string(surface_.label(LevelLabel).text));
    setZoom(zoom);
    // The title: no timer runs until the player acts.
    sync();
    mainButton_.call<void>("focus");
}

WebGame::~WebGame() {
    stopTimers();
}

void WebGame::mainClick() {
    if (ended_)
        return;
    round_.click(levelList_["value"].as<std::string>());
    sync();
}

void WebGame::mainDown() {
    if (ended_)
        return;
    round_.mouseDown();
    sync();
}

void WebGame::mainUp() {
    if (ended_)
        return;
    round_.mouseUp();
    sync();
}

void WebGame::gaugeTimer(void* game) {
    auto& self = *static_cast<WebGame*>(game);
    self.round_.gaugeTick();
    self.sync();
}

void WebGame::motionTimer(void* game) {
    auto& self = *static_cast<WebGame*>(game);
    self.round_.motionTick();
    self.sync();
}

void WebGame::exitClick() {
    // A page cannot end the browser. As an installed app in a window of its own the game closes
    // that window; otherwise it ends as a program would: the timers stop, the controls go, and
    // the page says so, with a way to start again.
    stopTimers();
    ended_ = true;
    const val window = val::global("window");
    if (window.call<val>("matchMedia", std::string("(display-mode: standalone)"))["matches"]
            .as<bool>())
        window.call<void>("close");
    page_.set("hidden", true);
    val ended = byId(document_, "ended");
    ended.set("hidden", false);
    byId(document_, "again").call<void>("focus");
}

void WebGame::stopTimers() {
    applyInterval(gaugeTimer_, gaugeRunning_, 0, nullptr);
    applyInterval(motionTimer_, motionRunning_, 0, nullptr);
}

void WebGame::sync() {
    const GameStateValue state = round_.GameState;
    if (state != shownState_) {
        const bool first = !shownState_.has_value();
        shownState_ = state;
        const std::string caption(Command1Caption(state));
        mainButton_.set("textContent", caption);
        byId(document_, "main-what").set("textContent", std::string(mainButtonDescription(state)));
        const bool title = state == GameStateValue::Title;
        levelList_.set("hidden", !title);
        levelLabel_.set("hidden", !title);
        exitButton_.set("hidden", !title);
        gauge_.set("hidden", title || state == GameStateValue::Finished);
        if (!title && !document_["activeElement"].strictlyEquals(mainButton_))
            mainButton_.call<void>("focus");
        // Said once each: a new caption, and with the round's end its result first.
        if (!first && caption != shownCaption_) {
            std::string said = caption;
            for (const GameLabel result : {GameOverLabel, CongratulationsLabel}) {
                const std::string& text = surface_.label(result).text;
                if (state == GameStateValue::Finished && surface_.isLabelVisible(result))
                    said = text + (text.back() == '!' ? " " : ". ") + caption;
            }
            announce(said);
        }
        shownCaption_ = caption;
    }
    const int lit = round_.litSegments();
    if (lit != shownGauge_) {
        shownGauge_ = lit;
        gauge_.call<void>("setAttribute", std::string("aria-valuenow"), lit);
    }

    const bool gaugeWasRunning = gaugeRunning_ != 0;
    applyInterval(gaugeTimer_, gaugeRunning_, round_.Timer1Interval, &WebGame::gaugeTimer);
    applyInterval(motionTimer_, motionRunning_, round_.Timer2Interval, &WebGame::motionTimer);
    // A charge begins: the blink's timer restarts with the gauge's, so that a blink falls due
    // together with a gauge tick and both reach the screen in one frame.
    static_assert(BlinkInterval % GaugeInterval == 0, "a blink shares a gauge tick");
    if (!gaugeWasRunning && gaugeRunning_ != 0 && motionRunning_ != 0) {
        const int interval = motionRunning_;
        applyInterval(motionTimer_, motionRunning_, 0, nullptr);
        applyInterval(motionTimer_, motionRunning_, interval, &WebGame::motionTimer);
    }
    repaint(surface_.takeDirty());
}

void WebGame::applyInterval(long& timer, int& running, int interval, void (*tick)(void*)) {
    // Re-arming a running timer restarts its countdown, so it is touched only when the
    // interval really changes.
    if (interval == running)
        return;
    if (timer != 0)
        emscripten_clear_interval(timer);
    timer = interval > 0 ? emscripten_set_interval(tick, interval, this) : 0;
    running = std::max(interval, 0);
}

void WebGame::announce(const std::string& text) {
    liveRegion_.set("textContent", text);
}

void WebGame::zoomIn() {
    if (zoom_ < largestZoomThatFits())
        setZoom(zoom_ + 1);
}

void WebGame::zoomOut() {
    setZoom(zoom_ - 1);
}

void WebGame::zoomReset() {
    setZoom(1);
}

int WebGame::largestZoomThatFits() const {
    const val root = document_["documentElement"];
    const int width = root["clientWidth"].as<int>(), height = root["clientHeight"].as<int>();
    return std::clamp(std::min(width / DrawingSurface::Width, height / DrawingSurface::Height), 1,
                      MaxZoom);
}

void WebGame::setZoom(int zoom) {
    zoom = std::clamp(zoom, 1, MaxZoom);
    if (zoom == zoom_ && deviceWidth_ != 0)
        return;
    zoom_ = zoom;
    placeControls();
    relayout();
}

void WebGame::placeControls() {
    place(page_, DrawingSurface::Grid, zoom_);
    place(mainButton_, MainButtonPlace, zoom_);
    place(exitButton_, ExitButtonPlace, zoom_);
    place(levelList_, LevelListPlace, zoom_);
    // Over the label's letters, as far as the list, which covers the rest of its box.
    PixelRect label = surface_.label(LevelLabel).rect;
    label.width = std::min(label.width, LevelListPlace.left - label.left);
    place(levelLabel_, label, zoom_);
    for (const val& control : {mainButton_, exitButton_, levelList_})
        control["style"].set("fontSize", px(theme_.buttonFontPixels * zoom_));
}

void WebGame::relayout() {
    const double scale = zoom_ * val::global("devicePixelRatio").as<double>();
    const int width = static_cast<int>(std::lround(DrawingSurface::Width * scale));
    const int height = static_cast<int>(std::lround(DrawingSurface::Height * scale));
    if (scale == scale_ && width == deviceWidth_ && height == deviceHeight_)
        return;
    scale_ = scale;
    deviceWidth_ = width;
    deviceHeight_ = height;
    canvas_.set("width", width);
    canvas_.set("height", height);
    // Taken once the canvas has its size, so that its pixels are made once, not also at the
    // default size.
    if (context_.isNull())
        context_ = canvas_.call<val>("getContext", std::string("2d"));
    // Shown one canvas pixel to one device pixel: its CSS size is its device pixels over the ratio.
    const double ratio = val::global("devicePixelRatio").as<double>();
    canvas_["style"].set("width", px(width / ratio));
    canvas_["style"].set("height", px(height / ratio));
    // Every pixel is painted just below: the canvas's pixels need no zeros first.
    shown_.reset(new std::uint32_t[static_cast<std::size_t>(width) * height]);
    sharpLabels_.assign(static_cast<std::size_t>(surface_.labelCount()), {});
    surface_.takeDirty();
    paintDevice({0, 0, width, height});
}

void WebGame::repaint(const PixelRects& changed) {
    // At a fractional scale the device pixels along a changed area's edge also show the pixels
    // beside it; grown by a pixel, the area takes them in too.
    const int grow = whole(scale_) ? 0 : 1;
    const PixelRect canvas{0, 0, deviceWidth_, deviceHeight_};
    for (const PixelRect& rect : changed) {
        PixelRect device = deviceBox(rect, scale_);
        device = PixelRect{device.left - grow, device.top - grow, device.width + 2 * grow,
                           device.height + 2 * grow}
                     .intersected(canvas);
        if (!device.empty())
            paintDevice(device);
    }
}

void WebGame::paintDevice(const PixelRect& device) {
    const auto at = [this](int column, int row) {
        return static_cast<std::size_t>(row) * deviceWidth_ + column;
    };
    if (whole(scale_)) {
        // Each pixel an exact block: copied, without working out any device pixel's shares.
        const int factor = static_cast<int>(std::lround(scale_));
        const ConstPixels grid = surface_.picture();
        for (int r = device.top; r <= device.bottom(); ++r) {
            std::uint32_t* to = shown_.get() + at(0, r);
            // The rows that show one grid row are the same: the first is worked out, the others
            // copied from it.
            if (r > device.top && r % factor != 0) {
                std::copy_n(to - deviceWidth_ + device.left, device.width, to + device.left);
                continue;
            }
            // Each grid pixel once, for the run of device pixels that shows it.
            const std::uint32_t* from = grid.row(r / factor);
            for (int column = device.left / factor; column <= device.right() / factor; ++column) {
                const std::uint32_t pixel = inOtherOrder(from[column]);
                const int end = std::min(column * factor + factor, device.right() + 1);
                for (int c = std::max(column * factor, device.left); c < end; ++c)
                    to[c] = pixel;
            }
        }
    } else {
        magnifyByArea(surface_.picture(), scale_, device,
                      {shown_.get() + at(device.left, device.top), device.width, device.height,
                       deviceWidth_});
        toCanvasOrder(shown_.get() + at(device.left, device.top), device.width, device.height,
                      deviceWidth_);
    }
    // The labels' letters, magnified with the surface, would be as blocky as its pixels: they
    // are written again at the display's resolution where the label still shows, and only
    // there. At one device pixel per surface pixel the surface's own letters are as sharp.
    if (std::abs(scale_ - 1) > 1e-6) {
        for (int index = 0; index < surface_.labelCount(); ++index) {
            for (const PixelRect& shows : surface_.labelShows(index)) {
                const PixelRect part = centresIn(shows, scale_).intersected(device);
                if (part.empty())
                    continue;
                const PixelRect box =
                    deviceBox(surface_.label(index).rect.intersected(DrawingSurface::Grid), scale_);
                const std::vector<std::uint32_t>& sharp = sharpLabel(index, box);
                for (int r = part.top; r <= part.bottom(); ++r)
                    std::copy_n(sharp.data() + static_cast<std::size_t>(r - box.top) * box.width +
                                    (part.left - box.left),
                                part.width, shown_.get() + at(part.left, r));
            }
        }
    }
    // The canvas takes the whole picture, straight from this module's memory, and copies only
    // the changed part.
    const val memory(emscripten::typed_memory_view(
        static_cast<std::size_t>(deviceWidth_) * deviceHeight_ * sizeof(std::uint32_t),
        reinterpret_cast<const std::uint8_t*>(shown_.get())));
    const val clamped = val::global("Uint8ClampedArray")
                            .new_(memory["buffer"], memory["byteOffset"], memory["length"]);
    const val picture = val::global("ImageData").new_(clamped, deviceWidth_, deviceHeight_);
    context_.call<void>("putImageData", picture, 0, 0, device.left, device.top, device.width,
                        device.height);
}

const std::vector<std::uint32_t>& WebGame::sharpLabel(int index, const PixelRect& box) {
    // A label's whole box at the display's resolution, written once for each scale.
    std::vector<std::uint32_t>& sharp = sharpLabels_.at(static_cast<std::size_t>(index));
    if (sharp.empty()) {
        sharp.assign(static_cast<std::size_t>(box.width) * box.height,
                     pixelOf(surface_.labelBackground(index)));
        surface_.writeLabelLetters(
            index, {{sharp.data(), box.width, box.height, box.width}, scale_, box.left, box.top});
        toCanvasOrder(sharp.data(), box.width, box.height, box.width);
    }
    return sharp;
}

} // namespace zepa
