// The Qt front end's label writer: the labels' letters written with QPainter, and the desktop's
// theme that the labels and the surface's background take.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/label_writer.h"
#include "drawing/surface.h"
#include "game/title_screen.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QRegion>
#include <QString>

#include <string_view>

namespace zepa {

// Writes captions with the fonts Qt finds for the label's face: the Japanese Gothic face, and
// the application's font for text. Letters are written with the same hinting whatever the
// display, so that the surface's pixels never depend on it.
class QtLabelWriter : public LabelWriter {
public:
    QtLabelWriter();

    bool fits(const SurfaceLabel& label, const LabelFont& font) override;
    void write(const SurfaceLabel& label, const LabelFont& font,
               const DevicePicture& target) override;

    // The Qt font a label is written in.
    QFont fontFor(const LabelFont& font) const;

private:
    QFont lettersFont(const LabelFont& font, const QString& caption);

    QString gothicFamily_;
    QFont text_;
    QImage metricsDevice_; // a picture at the surface's density, to measure captions on
    // For each text font asked for (by its key): whether Qt's default hinting for it was found to
    // be the labels' light hinting.
    QHash<QString, bool> hintsLightlyByDefault_;
};

// Whether Qt writes these letters of the font with light hinting, judged from what the font's
// engine tells of them. False where it cannot tell, and for letters that another face would
// have to supply, which hints them its own way. The font's density is the one it is written at.
bool hintsLightly(const QFont& font, const QString& text);

inline Qt::Alignment alignmentOf(LabelAlignment alignment) {
    return alignment == LabelAlignment::Centre ? Qt::AlignHCenter : Qt::AlignLeft;
}

// The theme of the running desktop, as the labels take it.
LabelTheme desktopLabelTheme();
// The colour of button faces in the running theme, made usable as the surface's background.
Colour themeButtonFace();

// The size of a Qt font, and a Qt font at a size.
FontSize sizeOf(const QFont& font);
QFont withSize(QFont font, FontSize size);

// The surface's pixels as a picture for Qt, without a copy: valid while the surface lives and is
// not painted on.
QImage surfaceImage(const ConstPixels& picture);
inline QImage surfaceImage(const DrawingSurface& surface) {
    return surfaceImage(surface.picture());
}
// Rectangles of pixels as Qt's region.
QRegion regionOf(const PixelRects& rects);
inline QRect rectOf(const PixelRect& rect) {
    return {rect.left, rect.top, rect.width, rect.height};
}
inline QString qtText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace zepa
