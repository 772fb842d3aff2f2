// Larger desktop fonts: every caption still shows whole in its unchanged box, and the buttons and
// the level list keep their text whole and readable.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/game_window.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zepa {
namespace {

// A desktop's text size, as GNOME's and KDE's font settings hand it to Qt: the application font.
// Zero keeps the font the platform gives.
struct DesktopFont {
    std::string name;
    qreal points;
};

void PrintTo(const DesktopFont& font, std::ostream* out) {
    *out << font.name;
}

// The box around the pixels of a picture that differ from its background, within an area.
QRect inkBox(const QImage& picture, const QRect& area, QRgb background) {
    QRect box;
    const QRect inside = area & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if ((picture.pixel(x, y) & 0xFFFFFFU) != (background & 0xFFFFFFU))
                box |= QRect(x, y, 1, 1);
    return box;
}

class LargeText : public ::testing::TestWithParam<DesktopFont> {
protected:
    void SetUp() override {
        desktopFont = QApplication::font();
        if (GetParam().points > 0) {
            QFont larger = desktopFont;
            larger.setPointSizeF(GetParam().points);
            QApplication::setFont(larger);
        }
        window = std::make_unique<Form1>(7, Form1::Clock::Manual);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        window.reset();
        QApplication::setFont(desktopFont);
    }

    // Where a caption's letters fall when nothing cuts them: drawn by themselves, as a label
    // draws them (from the top of its box, aligned and wrapped at its width), with room all
    // around. Relative to the box's top-left corner.
    static QRect unclippedInk(const SurfaceLabel& label, const LabelFont& font,
                              const QImage& like) {
        const QRect box = rectOf(label.rect);
        const QSize room = box.size() * 3;
        QImage scratch(room, QImage::Format_RGB32);
        scratch.setDotsPerMeterX(like.dotsPerMeterX());
        scratch.setDotsPerMeterY(like.dotsPerMeterY());
        scratch.fill(Qt::white);
        {
            QPainter painter(&scratch);
            painter.setFont(QtLabelWriter().fontFor(font));
            painter.setPen(Qt::black);
            painter.drawText(QRect(QPoint(box.width(), box.height()), box.size()),
                             static_cast<int>(alignmentOf(label.alignment) | Qt::AlignTop |
                                              Qt::TextWordWrap | Qt::TextDontClip),
                             qtText(label.text));
        }
        return inkBox(scratch, scratch.rect(), qRgb(255, 255, 255))
            .translated(-box.width(), -box.height());
    }

    QFont desktopFont;
    std::unique_ptr<Form1> window;
};

TEST_P(LargeText, EveryCaptionFitsItsBoxAndTheSurfaceShowsItWhole) {
    const DrawingSurface& surface = window->surface();
    // The result captions show once a round ends: a fall from the field's bottom edge.
    const auto showResult = [&] {
        window->Command1_Click();
        window->round().GameState = GameStateValue::Flying;
        window->round().JumperY = 3600;
        window->round().VelocityY = 100;
        window->Timer2_Timer();
    };
    const auto fits = [&](int index) {
        const SurfaceLabel& label = surface.label(index);
        SCOPED_TRACE(label.text);
        const QRect needs = unclippedInk(label, surface.labelFont(index), surfaceImage(surface));
        EXPECT_FALSE(needs.isEmpty());
        EXPECT_TRUE(QRect(0, 0, label.rect.width, label.rect.height).contains(needs))
            << "the letters need " << needs.width() << " x " << needs.height() << " at "
            << needs.x() << ", " << needs.y() << " in a box of " << label.rect.width << " x "
            << label.rect.height;
    };
    // And the surface shows them there: the same letters, not others cut to fit.
    const auto shownWhole = [&](int index) {
        const SurfaceLabel& label = surface.label(index);
        SCOPED_TRACE(label.text);
        ASSERT_TRUE(surface.isLabelVisible(index));
        const QRect needs = unclippedInk(label, surface.labelFont(index), surfaceImage(surface));
        const QRect box = rectOf(label.rect);
        const QRect shown = inkBox(surfaceImage(surface), box, surface.labelBackground(index))
                                .translated(-box.topLeft());
        EXPECT_LE(std::abs(shown.left() - needs.left()), 1);
        EXPECT_LE(std::abs(shown.right() - needs.right()), 1);
        EXPECT_LE(std::abs(shown.top() - needs.top()), 1);
        EXPECT_LE(std::abs(shown.bottom() - needs.bottom()), 1);
    };
    for (int index = 0; index < surface.labelCount(); ++index)
        fits(index);
    // At the title the credit line lies over the title's box, so the title's letters are not
    // all its box shows.
    shownWhole(Label4);
    shownWhole(Label5);
    showResult();
    shownWhole(Label2);
}

TEST_P(LargeText, TheButtonsAndTheListKeepTheirTextWholeAndNoSmallerThanBefore) {
    const QFontMetrics defaultSize(desktopFont);
    for (QPushButton* button : {window->mainButton(), window->exitButton()}) {
        SCOPED_TRACE(button->text().toStdString());
        const QFontMetrics metrics(button->font());
        EXPECT_GE(metrics.height(), defaultSize.height());
        QStyleOptionButton option;
        option.initFrom(button);
        const QRect contents =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        EXPECT_LE(metrics.horizontalAdvance(QStringLiteral("RETURN")), contents.width());
        EXPECT_LE(metrics.height(), contents.height());
    }
    QComboBox* list = window->levelList();
    QLineEdit* edit = list->lineEdit();
    ASSERT_NE(edit, nullptr);
    const QFontMetrics metrics(edit->font());
    const QRect text = edit->contentsRect();
    EXPECT_GE(metrics.height(), defaultSize.height());
    EXPECT_LE(metrics.height(), text.height());
    for (int item = 0; item < list->count(); ++item)
        EXPECT_LE(metrics.horizontalAdvance(list->itemText(item)), text.width())
            << list->itemText(item).toStdString();
}

INSTANTIATE_TEST_SUITE_P(DesktopFonts, LargeText,
                         ::testing::Values(DesktopFont{"Default", 0}, DesktopFont{"Pt12", 12},
                                           DesktopFont{"Pt13_5", 13.5}, DesktopFont{"Pt16", 16}),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace zepa
