// Writing the labels' letters with QPainter, and reading the desktop's theme for them.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/label_writer.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QRawFont>

#include <cmath>
#include <optional>

namespace zepa {

namespace {

// 15 twips per pixel is 96 pixels per inch; labels' point sizes are meant at that density.
constexpr int DotsPerMeter = 3780;

// The title face: MS PGothic where it is installed, else the nearest Japanese Gothic face.
// Asking Qt for a family that is not installed makes it work out a whole fallback list, a
// noticeable part of start-up, so only an installed one is asked for. The installed families
// are looked up in the list Qt reads at start anyway: QFontDatabase::hasFamily would first run
// the name through fontconfig's substitution rules, which costs as much again as drawing the
// title.
QString gothicFamily() {
    const QString wanted = QStringLiteral("MS PGothic");
    return QFontDatabase::families().contains(wanted, Qt::CaseInsensitive)
               ? wanted
               : QStringLiteral("IPAPGothic");
}

int textFlags(const SurfaceLabel& label) {
    return static_cast<int>(alignmentOf(label.alignment) | Qt::AlignTop | Qt::TextWordWrap);
}

// A big-endian number of a font table; none past its end.
std::optional<quint32> tableNumber(const QByteArray& table, qsizetype at, int bytes) {
    if (at < 0 || at + bytes > table.size())
        return std::nullopt;
    quint32 number = 0;
    for (int i = 0; i < bytes; ++i)
        number = number << 8 | static_cast<uchar>(table[at + i]);
    return number;
}

// The glyphs' outlines as a TrueType font records them, unhinted: their top and bottom in pixels
// below the baseline at the font's size. Read from the font's tables, which loading the outlines
// themselves would cost as much as the font engine this is meant to spare.
class TrueTypeOutlines {
public:
    explicit TrueTypeOutlines(const QRawFont& font)
        : head_(font.fontTable("head")), loca_(font.fontTable("loca")),
          glyf_(font.fontTable("glyf")), pixelSize_(font.pixelSize()) {}

    // Top and bottom; none for a glyph without an outline, or a font without these tables.
    std::optional<QPointF> extent(quint32 glyph) const {
        const auto unitsPerEm = tableNumber(head_, 18, 2);
        const auto longOffsets = tableNumber(head_, 50, 2);
        if (!unitsPerEm || *unitsPerEm == 0 || !longOffsets)
            return std::nullopt;
        const int size = *longOffsets != 0 ? 4 : 2;
        const auto at = tableNumber(loca_, qsizetype(glyph) * size, size);
        const auto next = tableNumber(loca_, qsizetype(glyph + 1) * size, size);
        if (!at || !next || *next <= *at)
            return std::nullopt;
        const qsizetype start = qsizetype(*at) * (size == 2 ? 2 : 1);
        const auto yMin = tableNumber(glyf_, start + 4, 2), yMax = tableNumber(glyf_, start + 8, 2);
        if (!yMin || !yMax)
            return std::nullopt;
        const qreal scale = pixelSize_ / *unitsPerEm;
        return QPointF(-static_cast<qint16>(*yMax) * scale, -static_cast<qint16>(*yMin) * scale);
    }

private:
    QByteArray head_, loca_, glyf_;
    qreal pixelSize_;
};

QRect boxOf(const SurfaceLabel& label) {
    return rectOf(label.rect)
        .intersected(QRect(0, 0, DrawingSurface::Width, DrawingSurface::Height));
}

Colour systemColour(QPalette::ColorRole role) {
    return static_cast<Colour>(QApplication::palette().color(role).rgb() & 0xFFFFFFU);
}

} // namespace

// No hinting would leave every glyph's box within a pixel of its outline, and full hinting would
// round the advances.
bool hintsLightly(const QFont& font, const QString& text) {
    const QRawFont raw = QRawFont::fromFont(font);
    // Varied outlines are not the ones the tables hold; a fractional size is scaled otherwise.
    if (!raw.isValid() || !raw.fontTable("fvar").isEmpty() ||
        raw.pixelSize() != std::round(raw.pixelSize()))
        return false;
    const TrueTypeOutlines outlines(raw);
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
    const QList<QPointF> design = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    // An unhinted glyph's box is its outline's, rounded out to whole pixels (to 1/64 pixel).
    constexpr qreal Unhinted = 1 + 1.0 / 32;
    bool unrounded = false, snapped = false;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        if (glyphs[i] == 0 || advances[i] != design[i])
            return false;
        unrounded = unrounded || design[i].x() != std::round(design[i].x());
        const std::optional<QPointF> outline = outlines.extent(glyphs[i]);
        if (!outline)
            continue;
        const QRectF box = raw.boundingRect(glyphs[i]);
        snapped = snapped || std::abs(box.top() - outline->x()) > Unhinted ||
                  std::abs(box.bottom() - outline->y()) > Unhinted;
    }
    return unrounded && snapped;
}

QtLabelWriter::QtLabelWriter()
    : gothicFamily_(gothicFamily()), text_(QApplication::font()),
      metricsDevice_(1, 1, QImage::Format_RGB32) {
    metricsDevice_.setDotsPerMeterX(DotsPerMeter);
    metricsDevice_.setDotsPerMeterY(DotsPerMeter);
}

QFont QtLabelWriter::fontFor(const LabelFont& font) const {
    // The Gothic face is asked for at the label's size and weight; the text face is the
    // application's font as it is, but for what the label changes.
    QFont qt = text_;
    if (font.face == LabelFace::Gothic) {
        qt = withSize(QFont(gothicFamily_), font.size);
        qt.setBold(font.bold);
    } else {
        if (qt.bold() != font.bold)
            qt.setBold(font.bold);
        if (sizeOf(qt) != font.size)
            qt = withSize(qt, font.size);
    }
    // Neither Gothic face has a bold cut, and Qt emboldens a face synthetically only below 64
    // pixels: a bold title of 48 pt, 64 pixels at the surface's 96 dpi, is set one pixel smaller
    // to stay bold.
    constexpr int SyntheticBoldBelow = 64;
    if (font.bold && font.size.points * 96 / 72 >= SyntheticBoldBelow)
        qt.setPixelSize(SyntheticBoldBelow - 1);
    return qt;
}

// The letters are part of the world model, so they must come out the same on every display.
// Left to itself, Qt drops font hinting once it scales for a dense screen (seen with Qt 6.8
// at scale 2), which would change the surface's pixels with the display. Light hinting is
// what Debian's fonts are set up for and what the game shows at scale 1. Where Qt's default
// hinting for the text face already is light, as on such a display, the text is written in
// the font exactly as the controls ask for it: the same letters, and the font engine the
// controls load anyway rather than a second one, whose font match alone costs a start one to two
// million instructions.
QFont QtLabelWriter::lettersFont(const LabelFont& font, const QString& caption) {
    QFont qt = fontFor(font);
    if (font.face == LabelFace::Text && qt.hintingPreference() == QFont::PreferDefaultHinting) {
        const QFont measured(qt, &metricsDevice_);
        auto known = hintsLightlyByDefault_.constFind(measured.key());
        if (known == hintsLightlyByDefault_.cend())
            known = hintsLightlyByDefault_.insert(measured.key(), hintsLightly(measured, caption));
        if (*known)
            return qt;
    }
    qt.setHintingPreference(QFont::PreferVerticalHinting);
    return qt;
}

bool QtLabelWriter::fits(const SurfaceLabel& label, const LabelFont& font) {
    const QRect box = rectOf(label.rect);
    const QString caption = qtText(label.text);
    const QRect needs = QFontMetrics(lettersFont(font, caption), &metricsDevice_)
                            .boundingRect(box, textFlags(label), caption);
    return needs.width() <= box.width() && needs.height() <= box.height();
}

void QtLabelWriter::write(const SurfaceLabel& label, const LabelFont& font,
                          const DevicePicture& target) {
    // Written in surface pixels into a picture at the target's resolution and with the
    // surface's density, so that point sizes mean what they mean on the surface.
    QImage picture(reinterpret_cast<uchar*>(target.pixels.data), target.pixels.width,
                   target.pixels.height, target.pixels.stride * 4, QImage::Format_RGB32);
    picture.setDotsPerMeterX(DotsPerMeter);
    picture.setDotsPerMeterY(DotsPerMeter);
    picture.setDevicePixelRatio(target.scale);
    QPainter painter(&picture);
    painter.translate(-QPointF(target.originX, target.originY) / target.scale);
    const QString caption = qtText(label.text);
    painter.setFont(lettersFont(font, caption));
    painter.setPen(QColor::fromRgb(static_cast<QRgb>(label.foreground)));
    painter.drawText(boxOf(label), textFlags(label), caption);
}

LabelTheme desktopLabelTheme() {
    return {systemColour(QPalette::ButtonText), systemColour(QPalette::WindowText),
            sizeOf(QApplication::font())};
}

Colour themeButtonFace() {
    return usableButtonFace(systemColour(QPalette::Button));
}

FontSize sizeOf(const QFont& font) {
    if (font.pointSizeF() > 0)
        return {font.pointSizeF(), 0};
    return {0, font.pixelSize()};
}

QFont withSize(QFont font, FontSize size) {
    if (size.points > 0)
        font.setPointSizeF(size.points);
    else if (size.pixels > 0)
        font.setPixelSize(size.pixels);
    return font;
}

QImage surfaceImage(const ConstPixels& picture) {
    QImage image(reinterpret_cast<const uchar*>(picture.data), picture.width, picture.height,
                 picture.stride * 4, QImage::Format_RGB32);
    image.setDotsPerMeterX(DotsPerMeter);
    image.setDotsPerMeterY(DotsPerMeter);
    return image;
}

QRegion regionOf(const PixelRects& rects) {
    QRegion region;
    for (const PixelRect& rect : rects)
        region += rectOf(rect);
    return region;
}

} // namespace zepa
