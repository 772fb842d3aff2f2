// The program's entry: creates the game window and runs the event loop until it closes.
#include "game/game_window.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QTimer>

#include <algorithm>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);

    QApplication::setDesktopFileName(QStringLiteral("io.github.zepagame.ZepaGame"));

    zepa::Form1 window;
    // Centred on the screen; on a screen too small for it, from the top-left corner.
    if (const QScreen* screen = window.screen()) {
        const QRect available = screen->availableGeometry();
        const QPoint centred = available.center() - window.rect().center();
        window.move(std::max(centred.x(), available.left()),
                    std::max(centred.y(), available.top()));
    }
    window.show();

    // The window icon can wait until the window is up: Qt decodes every size it is given.
    // Launchers take the large sizes from the installed theme icons, so the window carries
    // only the small ones.
    QTimer::singleShot(0, &window, [] {
        QIcon icon;
        for (const int size : {16, 24, 32, 48})
            icon.addFile(QStringLiteral(":/icons/%1x%1.png").arg(size), QSize(size, size));
        QApplication::setWindowIcon(icon);
    });
    return QApplication::exec();
}
