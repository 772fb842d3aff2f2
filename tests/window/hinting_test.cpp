// Which hinting Qt writes a font's letters with, as the label writer tells it before it writes a
// caption in the controls' own font rather than in the light hinting the labels are set in.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/label_writer.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace zepa {
namespace {

// Each hinting a desktop's fonts can be set to stands for a default that the labels' letters
// must not follow unless it is the light one; letters that the face lacks come from another
// face, hinted its own way. At 13 pixels, full hinting also moves an edge of a letter by more
// than a pixel, as light hinting does.
TEST(Hinting, OnlyLightHintingOfTheFontsOwnLettersIsTakenForLight) {
    struct Case {
        const char* name;
        QFont::HintingPreference hinting;
        int pixels;
        QString text;
        bool light;
    };
    const QString caption = QStringLiteral("Programmed by Tovrel");
    const Case cases[] = {
        {"none", QFont::PreferNoHinting, 12, caption, false},
        {"light", QFont::PreferVerticalHinting, 12, caption, true},
        {"full", QFont::PreferFullHinting, 12, caption, false},
        {"full, 13 pixels", QFont::PreferFullHinting, 13, caption, false},
        {"light, with letters of another face", QFont::PreferVerticalHinting, 12,
         caption + QStringLiteral(" \u30b2\u30fc\u30e0"), false},
    };
    // At the surface's 96 pixels per inch.
    QImage surface(1, 1, QImage::Format_RGB32);
    surface.setDotsPerMeterX(3780);
    surface.setDotsPerMeterY(3780);
    for (const Case& c : cases) {
        QFont font = QApplication::font();
        font.setPointSizeF(c.pixels * 72.0 / 96);
        font.setHintingPreference(c.hinting);
        EXPECT_EQ(hintsLightly(QFont(font, &surface), c.text), c.light) << c.name;
    }
}

} // namespace
} // namespace zepa
