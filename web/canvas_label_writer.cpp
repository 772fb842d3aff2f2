// Writing the labels' letters with canvas 2D fillText into pictures of the surface.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/canvas_label_writer.h"

#include "drawing/surface.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace zepa {

using emscripten::val;

namespace {

constexpr double PixelsPerPoint = 96.0 / 72.0;

// The caption's words, as spaces and other white space separate them.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> found;
    std::string word;
    for (const char c : text + ' ') {
        if (std::isspace(static_cast<unsigned char>(c)) == 0) {
            word += c;
        } else if (!word.empty()) {
            found.push_back(word);
            word.clear();
        }
    }
    return found;
}

} // namespace

PixelRect deviceBox(const PixelRect& box, double scale) {
    const int left = static_cast<int>(std::floor(box.left * scale));
    const int top = static_cast<int>(std::floor(box.top * scale));
    const int right = static_cast<int>(std::ceil((box.left + box.width) * scale));
    const int bottom = static_cast<int>(std::ceil((box.top + box.height) * scale));
    return {left, top, right - left, bottom - top};
}

std::string cssFont(const LabelFont& font) {
    const double pixels =
        font.size.points > 0 ? font.size.points * PixelsPerPoint : font.size.pixels;
    // Written as a stream writes a double, six significant digits, without pulling the iostreams
    // and their locales into the module.
    char size[32];
    std::snprintf(size, sizeof size, "%gpx ", pixels);
    return std::string(font.bold ? "bold " : "") + size +
           (font.face == LabelFace::Gothic ? std::string("\"") + GothicFamily + "\""
                                           : std::string("sans-serif"));
}

std::string cssColour(Colour colour) {
    char css[8];
    std::snprintf(css, sizeof css, "#%06x", static_cast<unsigned>(colour) & 0xFFFFFFU);
    return css;
}

Colour colourFromCss(const std::string& css) {
    int red = 0, green = 0, blue = 0;
    if (std::sscanf(css.c_str(), "rgb%*[a(]%d, %d, %d", &red, &green, &blue) != 3)
        return rgb(0, 0, 0);
    return rgb(red, green, blue);
}

CanvasLabelWriter::CanvasLabelWriter()
    : canvas_(val::global("document").call<val>("createElement", std::string("canvas"))),
      context_(val::null()) {
    val options = val::object();
    options.set("willReadFrequently", true);
    context_ = canvas_.call<val>("getContext", std::string("2d"), options);
}

CanvasLabelWriter::Layout CanvasLabelWriter::layOut(const SurfaceLabel& label,
                                                    const LabelFont& font) {
    context_.set("font", cssFont(font));
    const auto width = [this](const std::string& text) {
        return context_.call<val>("measureText", text)["width"].as<double>();
    };
    Layout layout;
    const val metrics = context_.call<val>("measureText", std::string("M"));
    layout.ascent = metrics["fontBoundingBoxAscent"].as<double>();
    layout.lineHeight = layout.ascent + metrics["fontBoundingBoxDescent"].as<double>();
    std::string line;
    for (const std::string& word : words(label.text)) {
        const std::string longer = line.empty() ? word : line + " " + word;
        if (!line.empty() && width(longer) > label.rect.width) {
            layout.lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.empty())
        layout.lines.push_back(line);
    for (const std::string& each : layout.lines)
        layout.widest = std::max(layout.widest, width(each));
    return layout;
}

bool CanvasLabelWriter::fits(const SurfaceLabel& label, const LabelFont& font) {
    const Layout layout = layOut(label, font);
    return layout.widest <= label.rect.width &&
           layout.lineHeight * static_cast<double>(layout.lines.size()) <= label.rect.height;
}

void CanvasLabelWriter::write(const SurfaceLabel& label, const LabelFont& font,
                              const DevicePicture& target) {
    // The label's box in the target's device pixels, the part of it the picture holds.
    const PixelRect box = label.rect.intersected(DrawingSurface::Grid);
    const PixelRect inPicture{0, 0, target.pixels.width, target.pixels.height};
    PixelRect device = deviceBox(box, target.scale);
    device.left -= target.originX;
    device.top -= target.originY;
    device = device.intersected(inPicture);
    if (device.empty())
        return;

    // The pixels under the box go into the canvas, the letters are drawn over them there, and
    // the result comes back: the browser blends its letters' edges with what they stand on.
    if (canvas_["width"].as<int>() < device.width)
        canvas_.set("width", device.width);
    if (canvas_["height"].as<int>() < device.height)
        canvas_.set("height", device.height);
    const std::size_t count = static_cast<std::size_t>(device.width) * device.height;
    if (count > pixelsHeld_) {
        pixels_.reset(new std::uint32_t[count]);
        pixelsHeld_ = count;
    }
    for (int r = 0; r < device.height; ++r) {
        const std::uint32_t* from = target.pixels.row(device.top + r) + device.left;
        std::uint32_t* to = pixels_.get() + static_cast<std::size_t>(r) * device.width;
        for (int c = 0; c < device.width; ++c)
            to[c] = inOtherOrder(from[c]);
    }
    // Put straight from this module's memory, with no copy of the pixels in between.
    const val memory(emscripten::typed_memory_view(
        count * sizeof(std::uint32_t), reinterpret_cast<const std::uint8_t*>(pixels_.get())));
    const val clamped = val::global("Uint8ClampedArray")
                            .new_(memory["buffer"], memory["byteOffset"], memory["length"]);
    context_.call<void>("putImageData",
                        val::global("ImageData").new_(clamped, device.width, device.height), 0, 0);

    const Layout layout = layOut(label, font);
    context_.call<void>("save");
    // Surface pixels to the canvas's device pixels, clipped to the label's own box.
    context_.call<void>("setTransform", target.scale, 0, 0, target.scale,
                        -static_cast<double>(target.originX + device.left),
                        -static_cast<double>(target.originY + device.top));
    context_.call<void>("beginPath");
    context_.call<void>("rect", box.left, box.top, box.width, box.height);
    context_.call<void>("clip");
    context_.set("fillStyle", cssColour(label.foreground));
    const bool centred = label.alignment == LabelAlignment::Centre;
    context_.set("textAlign", std::string(centred ? "center" : "left"));
    context_.set("textBaseline", std::string("alphabetic"));
    const double x = centred ? label.rect.left + label.rect.width / 2.0 : label.rect.left;
    double baseline = label.rect.top + layout.ascent;
    for (const std::string& line : layout.lines) {
        context_.call<void>("fillText", line, x, baseline);
        baseline += layout.lineHeight;
    }
    context_.call<void>("restore");

    const val drawn = context_.call<val>("getImageData", 0, 0, device.width, device.height)["data"];
    // Viewed afresh: what the letters' layout allocated may have grown the memory under the
    // first view.
    val(emscripten::typed_memory_view(count * sizeof(std::uint32_t),
                                      reinterpret_cast<std::uint8_t*>(pixels_.get())))
        .call<void>("set", drawn);
    for (int r = 0; r < device.height; ++r) {
        std::uint32_t* to = target.pixels.row(device.top + r) + device.left;
        const std::uint32_t* from = pixels_.get() + static_cast<std::size_t>(r) * device.width;
        for (int c = 0; c < device.width; ++c)
            to[c] = inOtherOrder(from[c]);
    }
}

} // namespace zepa
