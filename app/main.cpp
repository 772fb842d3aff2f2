// The program's entry: creates the game window and runs the event loop until it closes.
#include "game/game_window.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    zepa::Form1 window;
    window.show();
    return QApplication::exec();
}
