// The least a Qt window like the game's costs: the same size and kinds of controls, a caption in
// the same Gothic face, and nothing else. The game's start and memory are held against it.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(446, 277);
    QLabel caption(QStringLiteral("ZEPA GAME"), &window);
    QFont gothic;
    gothic.setFamilies({QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic")});
    gothic.setPointSize(48);
    caption.setFont(gothic);
    caption.setGeometry(16, 32, 409, 97);
    QComboBox level(&window);
    level.setEditable(true);
    level.setGeometry(184, 168, 153, 20);
    QPushButton start(QStringLiteral("START"), &window);
    start.setGeometry(24, 232, 137, 33);
    QPushButton exit(QStringLiteral("EXIT"), &window);
    exit.setGeometry(288, 232, 137, 33);
    window.show();
    return QApplication::exec();
}
