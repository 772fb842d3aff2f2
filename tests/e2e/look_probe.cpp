// Tells how a desktop dresses Qt programs: the style, colours and font a program started there is
// given, so that a test paints its own pictures of the game the same way.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyle>

#include <cstdio>

// Prints the style's name and the font on a line each, then each colour of the palette as
// "group role #rrggbb".
int main(int argc, char* argv[]) {
    const QApplication app(argc, argv);
    std::printf("%s\n", qPrintable(QApplication::style()->name()));
    std::printf("%s\n", qPrintable(QApplication::font().toString()));
    const QPalette palette = QApplication::palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (int role = 0; role < QPalette::NColorRoles; ++role)
            std::printf("%d %d %s\n", int(group), role,
                        qPrintable(palette.color(group, QPalette::ColorRole(role)).name()));
    return 0;
}
