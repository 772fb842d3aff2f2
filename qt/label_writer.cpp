// Writing the labels' letters with QPainter, and reading the desktop's theme for them.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/label_writer.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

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

// The letters are part of the world model, so they must come out the same on every display.
// Left to itself, Qt drops font hinting once it scales for a dense screen (seen with Qt 6.8
// at scale 2), which would change the surface's pixels with the display. Light hinting is
// what Debian's fonts are set up for and what the game shows at scale 1.
QFont lettersFont(QFont font) {
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

QRect boxOf(const SurfaceLabel& label) {
    return rectOf(label.rect)
        .intersected(QRect(0, 0, DrawingSurface::Width, DrawingSurface::Height));
}

Colour systemColour(QPalette::ColorRole role) {
    return static_cast<Colour>(QApplication::palette().color(role).rgb() & 0xFFFFFFU);
}

} // namespace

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

bool QtLabelWriter::fits(const SurfaceLabel& label, const LabelFont& font) {
    const QRect box = rectOf(label.rect);
    const QRect needs = QFontMetrics(lettersFont(fontFor(font)), &metricsDevice_)
                            .boundingRect(box, textFlags(label), qtText(label.text));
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
    painter.setFont(lettersFont(fontFor(font)));
    painter.setPen(QColor::fromRgb(static_cast<QRgb>(label.foreground)));
    painter.drawText(boxOf(label), textFlags(label), qtText(label.text));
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
