// A bare Qt window with the game window's size and kinds of controls, built only to be measured.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
//
//   zepa_baseline            no timer at all: what Qt and the display server cost a window that
//                            waits, as the game does at its title and after a round
//   zepa_baseline --rest     repaints the box of a blinking jumper every 150 ms
//   zepa_baseline --charge   also repaints a gauge segment's box every 30 ms
//   zepa_baseline --fly      repaints the box of a flying jumper every 80 ms
//
// Each mode does the visible work of the game in one of its states, as plainly as Qt allows.
#include "bench/plain_window.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    zepa::bench::PlainWindow window;
    if (arguments.contains(QStringLiteral("--charge")))
        window.charge();
    else if (arguments.contains(QStringLiteral("--rest")))
        window.rest();
    if (arguments.contains(QStringLiteral("--fly")))
        window.fly();
    window.show();
    return QApplication::exec();
}
