// The invariant checker's rules, each a cheap look at the window after an event.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/invariants.h"

#include "qt/accessibility.h"
#include "qt/surface_view.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <utility>
#include <vector>

namespace zepa::invariants {

namespace {

// What stands in for the surface's captions and gauge, for screen readers, covers no pixel.
bool paintsNothing(const QWidget* child) {
    return qobject_cast<const CaptionStandIn*>(child) != nullptr ||
           qobject_cast<const GaugeStandIn*>(child) != nullptr;
}

// The places the game paints on, in pixels, both edges included.
struct PixelBox {
    int left, top, right, bottom;
    bool contains(int c, int r) const { return c >= left && c <= right && r >= top && r <= bottom; }
};

PixelBox pixelBox(double x1, double y1, double x2, double y2) {
    return {DrawingSurface::column(x1), DrawingSurface::row(y1), DrawingSurface::column(x2),
            DrawingSurface::row(y2)};
}

const PixelBox Field = pixelBox(200, 200, 6500, 3650);
const PixelBox Gauge = pixelBox(2800, 3800, 6350, 4300);

std::optional<Violation> fail(const std::string& name, const std::string& detail) {
    return Violation{name, detail};
}
std::string hex(Colour colour) {
    std::ostringstream out;
    out << "#" << std::hex << colour;
    return out.str();
}
std::string point(int x, int y) {
    return std::to_string(x) + "," + std::to_string(y);
}
std::string size(QSize s) {
    return std::to_string(s.width()) + "x" + std::to_string(s.height());
}

// Learns a value the first time it is seen; afterwards it must stay the same.
template <typename T> bool same(std::optional<T>& known, const T& seen) {
    if (!known)
        known = seen;
    return *known == seen;
}

// Whether every channel of `seen` lies between those of the two colours, as the edge of a letter
// drawn in one on the other does.
bool between(Colour seen, Colour one, Colour other) {
    for (const int shift : {0, 8, 16}) {
        const auto channel = [shift](Colour c) { return (c >> shift) & 0xFFU; };
        const Colour a = channel(one), b = channel(other), c = channel(seen);
        if (c < std::min(a, b) || c > std::max(a, b))
            return false;
    }
    return true;
}

// For each surface pixel, the label whose own painting shows there, or -1.
std::vector<int> labelsShowing(const DrawingSurface& surface) {
    std::vector<int> showing(std::size_t(DrawingSurface::Width) * DrawingSurface::Height, -1);
    for (int index = 0; index < surface.labelCount(); ++index)
        for (const PixelRect& rect : surface.labelShows(index))
            for (int r = rect.top; r <= rect.bottom(); ++r)
                for (int c = rect.left; c <= rect.right(); ++c)
                    showing[std::size_t(r) * DrawingSurface::Width + std::size_t(c)] = index;
    return showing;
}

} // namespace

const char* stateName(State state) {
    switch (state) {
    case State::Title:
        return "Title";
    case State::Resting:
        return "Resting";
    case State::Charging:
        return "Charging";
    case State::Launching:
        return "Launching";
    case State::Flying:
        return "Flying";
    case State::Finished:
        return "Finished";
    }
    return nullptr;
}

std::string named(State state) {
    const char* name = stateName(state);
    return name != nullptr ? name : "GameState " + std::to_string(static_cast<int>(state));
}

Checker::Checker(Form1& window)
    : window_(window), title_(surfaceImage(window.surface()).copy()), last_(title_) {
    segmentAt_.fill(-1);
    for (int k = 0; k <= 17; ++k) {
        const PixelBox segment = pixelBox(2800 + 200 * k, 3800, 2950 + 200 * k, 4300);
        for (int c = segment.left; c <= segment.right; ++c)
            segmentAt_[static_cast<std::size_t>(c)] = k;
    }
    previousState_ = window.round().GameState;
    previousText_ = window.levelList()->currentText();
}

std::optional<Violation> Checker::check(bool picture) {
    const State state = window_.round().GameState;
    // Leaving the title must repaint everything: a title pixel that survived into a round
    // would be missed by a check of changed rows alone.
    if (previousState_ == State::Title && state != State::Title)
        wholePicture_ = true;
    std::optional<Violation> broken = checkRound();
    if (!broken)
        broken = checkControls();
    if (!broken && picture)
        broken = checkPicture();
    if (!broken && state != State::Title)
        broken = checkGauge();
    if (!broken && state == State::Launching)
        broken = checkLaunch();
    if (!broken && state != State::Title)
        broken = checkJumper();
    previousState_ = state;
    previousText_ = window_.levelList()->currentText();
    return broken;
}

std::optional<Violation> Checker::checkShown() {
    if (!window_.isVisible())
        return std::nullopt;
    QCoreApplication::processEvents();
    const QImage shown = window_.screen()
                             ->grabWindow(window_.winId())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const int zoom = window_.zoom();
    if (shown.size() != QSize(DrawingSurface::Width, DrawingSurface::Height) * zoom)
        return fail("shown",
                    "the window shows " + size(shown.size()) + " at zoom " + std::to_string(zoom));
    std::vector<QRect> covered;
    for (QWidget* child : window_.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(&window_) && qobject_cast<SurfaceView*>(child) == nullptr &&
            !paintsNothing(child))
            covered.push_back(child->geometry());
    const DrawingSurface& surface = window_.surface();
    // Magnified, a label's letters are written anew at the screen's resolution wherever the label
    // still shows: there the screen holds its two colours and the blends between them, and
    // everywhere else exactly the surface's pixel.
    const std::vector<int> showing =
        zoom > 1
            ? labelsShowing(surface)
            : std::vector<int>(std::size_t(DrawingSurface::Width) * DrawingSurface::Height, -1);
    for (int r = 0; r < DrawingSurface::Height; ++r) {
        const auto* line = reinterpret_cast<const QRgb*>(shown.constScanLine(r * zoom));
        for (int c = 0; c < DrawingSurface::Width; ++c) {
            const QPoint at(c * zoom, r * zoom);
            bool hidden = false;
            for (const QRect& rect : covered)
                hidden = hidden || rect.contains(at);
            const auto seen = static_cast<Colour>(line[c * zoom] & 0xFFFFFFU);
            const int label = showing[std::size_t(r) * DrawingSurface::Width + std::size_t(c)];
            if (!hidden && label >= 0) {
                if (!between(seen, surface.labelBackground(label), surface.label(label).foreground))
                    return fail("shown", "pixel " + point(c, r) + " shows " + hex(seen) +
                                             " in the label \"" + surface.label(label).text +
                                             "\", not its colours");
                continue;
            }
            if (!hidden && seen != surface.pixelAt(c, r))
                return fail("shown", "pixel " + point(c, r) + " shows " + hex(seen) +
                                         " but the surface holds " + hex(surface.pixelAt(c, r)));
        }
    }
    return std::nullopt;
}

std::optional<Violation> Checker::checkRound() {
    const Round& round = window_.round();
    const State state = round.GameState;
    if (stateName(state) == nullptr)
        return fail("state", named(state));
    if (auto broken = checkCaption(state))
        return broken;
    if (round.Power < -1 || round.Power > 17)
        return fail("power", "Power " + std::to_string(round.Power));
    if (auto broken = checkTimers(state))
        return broken;
    if (state == State::Title)
        return std::nullopt;

    // The level is read from the list's text when the round starts, by the game's own
    // lookup (which has a table test of its own), and holds until the round ends.
    if (previousState_ == State::Title) {
        roundLevel_ = previousText_.left(20).toStdString();
        roundPlatformCount_ = Round::platformCountFor(previousText_.toUtf8().toStdString());
    }
    if (!same(roundPlatformCount_, round.PlatformCount))
        return fail("level", "PlatformCount " + std::to_string(round.PlatformCount) +
                                 " in a round begun with the level text \"" + roundLevel_ +
                                 "\", which gives " + std::to_string(*roundPlatformCount_));
    if (round.JumperX < 380 || (round.JumperX - 380) % 60 != 0 || round.JumperY % 20 != 0 ||
        round.VelocityY % 20 != 0)
        return fail("position", "jumper at " + point(round.JumperX, round.JumperY) + " moving " +
                                    std::to_string(round.VelocityY));
    if (round.JumperColor != Blue && round.JumperColor != LightRed)
        return fail("position", "JumperColor " + std::to_string(round.JumperColor));
    return std::nullopt;
}

// The caption tells the phase: one on the title, one from the start of a round until its
// end, one when it has ended; each the same every time, and no two alike. The words
// themselves are the window tests' business.
std::optional<Violation> Checker::checkCaption(State state) {
    const std::size_t phase = state == State::Title ? 0 : state == State::Finished ? 2 : 1;
    const QString caption = window_.mainButton()->text();
    const auto shown = [&] { return "\"" + caption.toStdString() + "\" in " + named(state); };
    if (!captions_[phase]) {
        for (const std::optional<QString>& other : captions_)
            if (other && *other == caption)
                return fail("caption", shown() + ", the caption of another phase");
    }
    if (!same(captions_[phase], caption))
        return fail("caption",
                    shown() + " where it was \"" + captions_[phase]->toStdString() + "\" before");
    return std::nullopt;
}

// A timer runs only while it has something to change on the screen: the gauge timer exactly
// while the gauge charges, the motion timer from the start of a round until its end. Each
// keeps one pace for what it drives, and a flight moves faster than the jumper blinks. The
// intervals themselves are the round tests' business.
std::optional<Violation> Checker::checkTimers(State state) {
    const Round& round = window_.round();
    const auto pace = [](int interval) {
        return interval == 0 ? std::string("stopped") : std::to_string(interval) + " ms";
    };
    const bool charging = state == State::Charging;
    if ((round.Timer1Interval != 0) != charging ||
        (charging && !same(gaugePace_, round.Timer1Interval)))
        return fail("timers",
                    "the gauge timer " + pace(round.Timer1Interval) + " in " + named(state));
    const bool still = state == State::Title || state == State::Finished;
    const bool standing = state == State::Resting || charging;
    std::optional<int>& known = standing ? standingPace_ : flightPace_;
    if ((round.Timer2Interval == 0) != still || (!still && !same(known, round.Timer2Interval)))
        return fail("timers", "the motion timer " + pace(round.Timer2Interval) + " in " +
                                  named(state) +
                                  (!still && known ? ", earlier " + pace(*known) : ""));
    if (standingPace_ && flightPace_ && *flightPace_ >= *standingPace_)
        return fail("timers", "a flight steps every " + pace(*flightPace_) +
                                  ", no faster than the blink every " + pace(*standingPace_));
    return std::nullopt;
}

std::optional<Violation> Checker::checkControls() {
    const DrawingSurface& surface = window_.surface();
    const bool title = window_.round().GameState == State::Title;
    if (window_.levelList()->isVisibleTo(&window_) != title ||
        window_.exitButton()->isVisibleTo(&window_) != title ||
        !window_.mainButton()->isVisibleTo(&window_))
        return fail("controls", std::string("the level list and EXIT are ") +
                                    (title ? "hidden on the title" : "shown in a round"));
    if (!title && window_.focusWidget() != window_.mainButton())
        return fail("focus", "the main button lost the focus during a round");
    if (!surface.isLabelVisible(Label1) || !surface.isLabelVisible(Label5) ||
        surface.isLabelVisible(Label4) != title)
        return fail("labels", "title labels out of step with the state");
    const int results = int(surface.isLabelVisible(Label2)) + int(surface.isLabelVisible(Label3));
    const bool finished = window_.round().GameState == State::Finished;
    if (results > 1 || (finished && results != 1) || (!finished && results != 0))
        return fail("result", std::to_string(results) + " result labels shown in " +
                                  named(window_.round().GameState));
    return std::nullopt;
}

// The rows of the surface that changed since the last full check, against the rules of the
// state the game is in now.
std::optional<Violation> Checker::checkPicture() {
    const QImage& image = surfaceImage(window_.surface());
    const State state = window_.round().GameState;
    if (image.cacheKey() == lastKey_ && !wholePicture_)
        return std::nullopt;
    lastKey_ = image.cacheKey();
    const bool whole = std::exchange(wholePicture_, false) && state != State::Title;
    const auto bytes = static_cast<std::size_t>(image.bytesPerLine());
    for (int r = 0; r < DrawingSurface::Height; ++r) {
        const uchar* now = image.constScanLine(r);
        uchar* before = last_.scanLine(r);
        if (!whole && std::memcmp(now, before, bytes) == 0)
            continue;
        std::memcpy(before, now, bytes);
        gaugeDirty_ = gaugeDirty_ || (r >= Gauge.top && r <= Gauge.bottom);
        if (state != State::Title)
            if (auto broken = checkRow(image, r, state))
                return broken;
    }
    if (state == State::Title && image != title_)
        return fail("title", "the title screen differs from the one the game opened on");
    return std::nullopt;
}

// One pixel row during a round: the field holds only the course's colours, its top row is
// white again after the course builder wiped its marks, a result label may show at the end,
// and everything outside the field and the gauge is background.
std::optional<Violation> Checker::checkRow(const QImage& image, int r, State state) {
    const DrawingSurface& surface = window_.surface();
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(r));
    const auto at = [&](int c) { return static_cast<Colour>(line[c] & 0xFFFFFFU); };
    const Colour face = surface.buttonFace();
    const bool fieldRow = r >= Field.top && r <= Field.bottom;
    const bool gaugeRow = r >= Gauge.top && r <= Gauge.bottom;
    for (int c = 0; c < DrawingSurface::Width; ++c) {
        const bool inField = fieldRow && c >= Field.left && c <= Field.right;
        const bool inGauge = gaugeRow && c >= Gauge.left && c <= Gauge.right;
        if (!inField && !inGauge && at(c) != face)
            return fail("colours", "background holds " + hex(at(c)) + " at " + point(c, r));
    }
    if (!fieldRow)
        return std::nullopt;
    if (r == Field.top) {
        for (int c = Field.left; c <= Field.right; ++c)
            if (at(c) != paletteColour(BrightWhite))
                return fail("marks", "the field's top row holds " + hex(at(c)) + " at column " +
                                         std::to_string(c));
        return std::nullopt;
    }
    // A result label, painted at the end of a round, is text on white: any colour.
    int labelLeft = Field.right + 1, labelRight = Field.right;
    if (state == State::Finished)
        for (const int label : {Label2, Label3})
            if (surface.isLabelVisible(label)) {
                const QRect rect = rectOf(surface.label(label).rect);
                if (r >= rect.top() && r <= rect.bottom())
                    labelLeft = rect.left(), labelRight = rect.right();
            }
    for (int c = Field.left; c <= Field.right; ++c) {
        if (c >= labelLeft && c <= labelRight)
            continue;
        const Colour colour = at(c);
        if (colour != paletteColour(BrightWhite) && colour != paletteColour(LightGreen) &&
            colour != paletteColour(Green) && colour != paletteColour(LightMagenta) &&
            colour != paletteColour(Blue) && colour != paletteColour(LightRed))
            return fail("colours", "the field holds " + hex(colour) + " at " + point(c, r) +
                                       " in " + named(state));
    }
    return std::nullopt;
}

// The gauge shows segments 0 to Power from the first tick of a charge until the next
// landing, and nothing while the jumper stands. All of it is checked when what it should
// show changed or a full check saw its rows change; after any other painting one row is
// enough to see that the gauge was left alone.
std::optional<Violation> Checker::checkGauge() {
    const QImage& image = surfaceImage(window_.surface());
    const State state = window_.round().GameState;
    const int shown = state == State::Resting ? -1 : window_.round().Power;
    const bool whole = shown != gaugeShown_ || std::exchange(gaugeDirty_, false);
    if (!whole && image.cacheKey() == gaugeKey_)
        return std::nullopt;
    gaugeKey_ = image.cacheKey();
    gaugeShown_ = shown;
    const Colour face = window_.surface().buttonFace();
    const int middle = (Gauge.top + Gauge.bottom) / 2;
    for (int r = whole ? Gauge.top : middle; r <= (whole ? Gauge.bottom : middle); ++r) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(r));
        for (int c = Gauge.left; c <= Gauge.right; ++c) {
            const int segment = segmentAt_[static_cast<std::size_t>(c)];
            const Colour expected = segment >= 0 && segment <= shown ? paletteColour(Yellow) : face;
            const auto colour = static_cast<Colour>(line[c] & 0xFFFFFFU);
            if (colour != expected)
                return fail("gauge", "gauge pixel " + point(c, r) + " is " + hex(colour) +
                                         " with Power " + std::to_string(shown) + " in " +
                                         named(state));
        }
    }
    return std::nullopt;
}

// Launching: the strength is what the gauge shows, 20 units a tick for each yellow segment
// on it when the button went down.
std::optional<Violation> Checker::checkLaunch() {
    const auto* line = reinterpret_cast<const QRgb*>(
        surfaceImage(window_.surface()).constScanLine((Gauge.top + Gauge.bottom) / 2));
    int segments = 0;
    bool inSegment = false;
    for (int c = Gauge.left; c <= Gauge.right; ++c) {
        const bool yellow = static_cast<Colour>(line[c] & 0xFFFFFFU) == paletteColour(Yellow);
        segments += yellow && !inSegment ? 1 : 0;
        inSegment = yellow;
    }
    const int velocity = window_.round().VelocityY;
    if (velocity != -20 * segments)
        return fail("launch", "VelocityY " + std::to_string(velocity) + " with " +
                                  std::to_string(segments) + " segments shown");
    return std::nullopt;
}

// Wherever the jumper's square lies wholly inside the field, clear of its edges, it is drawn
// there in its colour.
std::optional<Violation> Checker::checkJumper() {
    const Round& round = window_.round();
    const int x = round.JumperX, y = round.JumperY;
    if (!(x > 200 && y > 200 && x + 40 < 6500 && y + 40 < 3650))
        return std::nullopt;
    const PixelBox square = pixelBox(x, y, x + 40, y + 40);
    const Colour colour = paletteColour(round.JumperColor);
    for (int r = square.top; r <= square.bottom; ++r)
        for (int c = square.left; c <= square.right; ++c)
            if (window_.surface().pixelAt(c, r) != colour)
                return fail("jumper", "the jumper at " + point(x, y) + " is not drawn there: " +
                                          hex(window_.surface().pixelAt(c, r)) + " at " +
                                          point(c, r));
    return std::nullopt;
}

} // namespace zepa::invariants
