// What must hold in the game window after every event, checked cheaply enough to run after each
// one: the state and its caption, the round variables, the controls, and the surface's pixels.
#pragma once

#include "game/game_window.h"
#include "game/surface_view.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <array>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zepa::invariants {

// A broken invariant: a stable name (a shrinker keeps a case only while the same one breaks)
// and what was seen.
struct Violation {
    std::string name;
    std::string detail;
};

// The places the game paints on, in pixels, both edges included.
struct PixelBox {
    int left, top, right, bottom;
    bool contains(int c, int r) const { return c >= left && c <= right && r >= top && r <= bottom; }
};

inline PixelBox pixelBox(double x1, double y1, double x2, double y2) {
    return {DrawingSurface::column(x1), DrawingSurface::row(y1), DrawingSurface::column(x2),
            DrawingSurface::row(y2)};
}

inline const PixelBox Field = pixelBox(200, 200, 6500, 3650);
inline const PixelBox Gauge = pixelBox(2800, 3800, 6350, 4300);

// The level table, written out again so that the game's own lookup is checked, not trusted.
inline int platformCountFor(const QString& text) {
    if (text == QStringLiteral("EASY"))
        return 25;
    if (text == QStringLiteral("DIFFICULT"))
        return 10;
    if (text == QStringLiteral("MANIA"))
        return 6;
    return 16;
}

inline const char* captionFor(int state) {
    if (state == 0)
        return "START";
    return state == 5 ? "RETURN" : "JUMP";
}

// Follows one window from its creation. Pixels are checked only in the rows that changed since
// the last check, and everywhere when a round starts, so a check after an event that painted
// nothing costs next to nothing.
class Checker {
public:
    explicit Checker(Form1& window)
        : window_(window), title_(window.surface().image().copy()), last_(title_) {
        for (int k = 0; k <= 17; ++k) {
            const PixelBox segment = pixelBox(2800 + 200 * k, 3800, 2950 + 200 * k, 4300);
            for (int c = segment.left; c <= segment.right; ++c)
                segmentAt_[static_cast<std::size_t>(c)] = k;
        }
        previousText_ = window.levelList()->currentText();
    }

    // Everything but the picture on the screen; nullopt when all holds. A check without the
    // picture skips comparing the surface with the last one checked; the next full check
    // catches up with every pixel that changed in between.
    std::optional<Violation> check(bool picture = true) {
        const int state = static_cast<int>(window_.round().GameState);
        // Leaving the title must repaint everything: a title pixel that survived into a round
        // would be missed by a check of changed rows alone.
        if (previousState_ == 0 && state != 0)
            wholePicture_ = true;
        std::optional<Violation> broken = checkRound();
        if (!broken)
            broken = checkControls();
        if (!broken && picture)
            broken = checkPicture();
        if (!broken && state != 0)
            broken = checkGauge();
        if (!broken && state != 0)
            broken = checkJumper();
        previousState_ = state;
        previousText_ = window_.levelList()->currentText();
        return broken;
    }

    // The window as shown, read back from the screen, against the surface: every surface pixel
    // not under a control shows at its place, magnified by the zoom. Costly; run it now and
    // then, and after the window comes back.
    std::optional<Violation> checkShown() {
        if (!window_.isVisible())
            return std::nullopt;
        QCoreApplication::processEvents();
        const QImage shown = window_.screen()
                                 ->grabWindow(window_.winId())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        const int zoom = window_.zoom();
        if (shown.size() != QSize(DrawingSurface::Width, DrawingSurface::Height) * zoom)
            return fail("shown", "the window shows " + size(shown.size()) + " at zoom " +
                                     std::to_string(zoom));
        std::vector<QRect> covered;
        for (QWidget* child : window_.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisibleTo(&window_) && qobject_cast<SurfaceView*>(child) == nullptr)
                covered.push_back(child->geometry());
        const DrawingSurface& surface = window_.surface();
        for (int r = 0; r < DrawingSurface::Height; ++r) {
            const auto* line = reinterpret_cast<const QRgb*>(shown.constScanLine(r * zoom));
            for (int c = 0; c < DrawingSurface::Width; ++c) {
                const QPoint at(c * zoom, r * zoom);
                bool hidden = false;
                for (const QRect& rect : covered)
                    hidden = hidden || rect.contains(at);
                const auto seen = static_cast<Colour>(line[c * zoom] & 0xFFFFFFU);
                if (!hidden && seen != surface.pixelAt(c, r))
                    return fail("shown", "pixel " + point(c, r) + " shows " + hex(seen) +
                                             " but the surface holds " +
                                             hex(surface.pixelAt(c, r)));
            }
        }
        return std::nullopt;
    }

private:
    using State = GameStateValue;

    static std::optional<Violation> fail(const std::string& name, const std::string& detail) {
        return Violation{name, detail};
    }
    static std::string hex(Colour colour) {
        std::ostringstream out;
        out << "#" << std::hex << colour;
        return out.str();
    }
    static std::string point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    static std::string size(QSize s) {
        return std::to_string(s.width()) + "x" + std::to_string(s.height());
    }

    std::optional<Violation> checkRound() {
        const Round& round = window_.round();
        const int state = static_cast<int>(round.GameState);
        if (state < 0 || state > 5)
            return fail("state", "GameState " + std::to_string(state));
        const QString caption = window_.mainButton()->text();
        if (caption != QLatin1String(captionFor(state)))
            return fail("caption",
                        "\"" + caption.toStdString() + "\" in state " + std::to_string(state));
        if (round.Power < -1 || round.Power > 17)
            return fail("power", "Power " + std::to_string(round.Power));
        if (round.Timer1Interval != (state == 2 ? 30 : 0))
            return fail("timers", "Timer1 at " + std::to_string(round.Timer1Interval) +
                                      " ms in state " + std::to_string(state));
        if (previousState_ == 0 && state == 1) {
            const int expected = platformCountFor(previousText_);
            if (round.PlatformCount != expected)
                return fail("level", "PlatformCount " + std::to_string(round.PlatformCount) +
                                         " for a level text that gives " +
                                         std::to_string(expected));
        }
        if (state == 0)
            return round.Timer2Interval == 0
                       ? std::nullopt
                       : fail("timers", "Timer2 at " + std::to_string(round.Timer2Interval) +
                                            " ms on the title");

        if (round.JumperX < 380 || (round.JumperX - 380) % 60 != 0 || round.JumperY % 20 != 0 ||
            round.VelocityY % 20 != 0)
            return fail("position", "jumper at " + point(round.JumperX, round.JumperY) +
                                        " moving " + std::to_string(round.VelocityY));
        if (round.JumperColor != Blue && round.JumperColor != LightRed)
            return fail("position", "JumperColor " + std::to_string(round.JumperColor));
        const int count = round.PlatformCount;
        if (count != 25 && count != 16 && count != 10 && count != 6)
            return fail("level", "PlatformCount " + std::to_string(count));
        if (state == 3 && round.VelocityY != -20 * (round.Power + 1))
            return fail("launch", "VelocityY " + std::to_string(round.VelocityY) + " with Power " +
                                      std::to_string(round.Power));
        const int motion = state <= 2 ? 150 : state == 5 ? 0 : 80;
        if (round.Timer2Interval != motion)
            return fail("timers", "Timer2 at " + std::to_string(round.Timer2Interval) +
                                      " ms in state " + std::to_string(state));
        return std::nullopt;
    }

    std::optional<Violation> checkControls() {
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
        const int results =
            int(surface.isLabelVisible(Label2)) + int(surface.isLabelVisible(Label3));
        const bool finished = window_.round().GameState == State::Finished;
        if (results > 1 || (finished && results != 1) || (!finished && results != 0))
            return fail("result", std::to_string(results) + " result labels shown in state " +
                                      std::to_string(static_cast<int>(window_.round().GameState)));
        return std::nullopt;
    }

    // The rows of the surface that changed since the last full check, against the rules of the
    // state the game is in now.
    std::optional<Violation> checkPicture() {
        const QImage& image = window_.surface().image();
        const int state = static_cast<int>(window_.round().GameState);
        if (image.cacheKey() == lastKey_ && !wholePicture_)
            return std::nullopt;
        lastKey_ = image.cacheKey();
        const bool whole = std::exchange(wholePicture_, false) && state != 0;
        const auto bytes = static_cast<std::size_t>(image.bytesPerLine());
        for (int r = 0; r < DrawingSurface::Height; ++r) {
            const uchar* now = image.constScanLine(r);
            uchar* before = last_.scanLine(r);
            if (!whole && std::memcmp(now, before, bytes) == 0)
                continue;
            std::memcpy(before, now, bytes);
            gaugeDirty_ = gaugeDirty_ || (r >= Gauge.top && r <= Gauge.bottom);
            if (state != 0)
                if (auto broken = checkRow(image, r, state))
                    return broken;
        }
        if (state == 0 && image != title_)
            return fail("title", "the title screen differs from the one the game opened on");
        return std::nullopt;
    }

    // One pixel row during a round: the field holds only the course's colours, its top row is
    // white again after the course builder wiped its marks, a result label may show at the end,
    // and everything outside the field and the gauge is background.
    std::optional<Violation> checkRow(const QImage& image, int r, int state) {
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
        if (state == 5)
            for (const int label : {Label2, Label3})
                if (surface.isLabelVisible(label)) {
                    const QRect rect = surface.label(label).rect;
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
                                           " in state " + std::to_string(state));
        }
        return std::nullopt;
    }

    // The gauge shows segments 0 to Power from the first tick of a charge until the next
    // landing, and nothing while the jumper stands. All of it is checked when what it should
    // show changed or a full check saw its rows change; after any other painting one row is
    // enough to see that the gauge was left alone.
    std::optional<Violation> checkGauge() {
        const QImage& image = window_.surface().image();
        const int state = static_cast<int>(window_.round().GameState);
        const int shown = state == 1 ? -1 : window_.round().Power;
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
                const Colour expected =
                    segment >= 0 && segment <= shown ? paletteColour(Yellow) : face;
                const auto colour = static_cast<Colour>(line[c] & 0xFFFFFFU);
                if (colour != expected)
                    return fail("gauge", "gauge pixel " + point(c, r) + " is " + hex(colour) +
                                             " with Power " + std::to_string(shown) + " in state " +
                                             std::to_string(state));
            }
        }
        return std::nullopt;
    }

    // Inside the field the jumper is always drawn where it is, in its colour.
    std::optional<Violation> checkJumper() {
        const Round& round = window_.round();
        const int x = round.JumperX, y = round.JumperY;
        if (!(x > 200 && x < 6460 && y > 200 && y < 3610))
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

    Form1& window_;
    QImage title_;
    QImage last_;
    qint64 lastKey_ = 0;
    qint64 gaugeKey_ = 0;
    int gaugeShown_ = -2;
    bool wholePicture_ = false;
    bool gaugeDirty_ = true;
    int previousState_ = 0;
    QString previousText_;
    std::array<int, DrawingSurface::Width> segmentAt_ = [] {
        std::array<int, DrawingSurface::Width> none{};
        none.fill(-1);
        return none;
    }();
};

} // namespace zepa::invariants
