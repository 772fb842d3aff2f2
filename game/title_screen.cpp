// The title screen's labels, fonts and level list, in the running theme's colours.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/title_screen.h"

#include "course/course_builder.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>

namespace zepa {

namespace {

Colour systemColour(QPalette::ColorRole role) {
    return static_cast<Colour>(QApplication::palette().color(role).rgb() & 0xFFFFFFU);
}

// The result labels keep their white background on every theme. A dark theme's text
// colour is light and would all but vanish on it, so there the text is black instead.
Colour readableOnWhite(Colour text) {
    constexpr int LightestReadableGrey = 128;
    return qGray(static_cast<QRgb>(text)) > LightestReadableGrey ? rgb(0, 0, 0) : text;
}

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

QFont gothicFont(const QString& family, int pointSize, bool bold) {
    QFont font(family);
    font.setPointSize(pointSize);
    font.setBold(bold);
    return font;
}

// The title is 48 pt bold, 64 pixels at the surface's 96 dpi. Neither Gothic face has a
// bold cut, and Qt emboldens a face synthetically only below 64 pixels, so the title is
// set one pixel smaller to stay bold.
QFont titleFont(const QString& family) {
    QFont font = gothicFont(family, 48, true);
    font.setPixelSize(63);
    return font;
}

} // namespace

void addGameLabels(DrawingSurface& surface) {
    // Each is painted over the ones before; the results share one place over the field.
    const Colour white = paletteColour(BrightWhite);
    const Colour buttonText = systemColour(QPalette::ButtonText);
    const QFont plain = QApplication::font();
    const QString gothic = gothicFamily();
    const QRect result(152, 120, 137, 15);
    surface.addLabel({QRect(16, 32, 409, 97), QStringLiteral("ZEPA GAME"), titleFont(gothic),
                      Qt::AlignHCenter, NoColour, buttonText, true});
    surface.addLabel({result, QStringLiteral("GAME OVER"), plain, Qt::AlignHCenter, white,
                      readableOnWhite(systemColour(QPalette::WindowText)), false});
    surface.addLabel({result, QStringLiteral("CONGRATULATIONS!"), plain, Qt::AlignHCenter, white,
                      readableOnWhite(buttonText), false});
    surface.addLabel({QRect(112, 168, 97, 25), QStringLiteral("LEVEL"),
                      gothicFont(gothic, 12, false), Qt::AlignLeft, NoColour, buttonText, true});
    surface.addLabel({QRect(224, 96, 177, 17), QStringLiteral("Programmed by Tovrel"), plain,
                      Qt::AlignLeft, NoColour, buttonText, true});
}

Colour themeButtonFace() {
    Colour face = systemColour(QPalette::Button);
    for (const PaletteIndex probed : ProbedColours)
        if (face == paletteColour(probed))
            face ^= 1;
    return face;
}

QStringList levelTexts() {
    return {QStringLiteral("MANIA"), QStringLiteral("DIFFICULT"), QStringLiteral("NORMAL"),
            QStringLiteral("EASY")};
}

} // namespace zepa
