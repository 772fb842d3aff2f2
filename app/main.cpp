// The program's entry: creates the game window and runs the event loop until it closes.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/accessibility.h"
#include "qt/game_window.h"
#ifdef ZEPA_WAYLAND_FRAMES
#include "app/wayland_frames.h"
#endif

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// The window carries the icon's small sizes; launchers take the large ones from the installed
// theme icons. They are compiled in as raw RGBA rows: decoding a PNG would first make Qt scan
// all of its image plugins, which costs more than everything else the icon needs.
QIcon windowIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48}) {
        const QByteArray pixels =
            QResource(QStringLiteral(":/icons/%1x%1.rgba").arg(size)).uncompressedData();
        if (pixels.size() != qsizetype(size) * size * 4)
            continue;
        const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), size, size, size * 4,
                           QImage::Format_RGBA8888);
        icon.addPixmap(QPixmap::fromImage(image)); // copies the pixels
    }
    return icon;
}

// Who draws the window's frame on Wayland. Where the compositor does (sway, KDE's KWin), Qt is
// told to leave it alone. Where it leaves the frame to the program (GNOME's mutter, weston), Qt
// would draw one with minimise and maximise buttons that this fixed-size window must not offer,
// or, in its GNOME style, with the buttons GNOME's settings name and none at all without them;
// so the game draws its own title bar there instead. Either way Qt draws no frame, which also
// keeps Qt 6.4 from loading its EGL buffer integration (Mesa, and with it LLVM: some 50 MB)
// only to learn whether it may draw one, although this game draws no OpenGL. A user who chose
// Qt's frames (QT_WAYLAND_DECORATION) or none (QT_WAYLAND_DISABLE_WINDOWDECORATION) gets them.
// True when the game must draw its own title bar.
bool drawsOwnTitleBar() {
#ifdef ZEPA_WAYLAND_FRAMES
    const char* const noQtFrames = "QT_WAYLAND_DISABLE_WINDOWDECORATION";
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ||
        qEnvironmentVariableIsSet(noQtFrames) || qEnvironmentVariableIsSet("QT_WAYLAND_DECORATION"))
        return false;
    qputenv(noQtFrames, "1");
    return !zepa::compositorDrawsFrames();
#else
    return false;
#endif
}

// Qt takes a plain function as its message handler; the handler it replaced is kept where that
// function finds it.
QtMessageHandler& replacedHandler() {
    static QtMessageHandler handler = nullptr;
    return handler;
}

// Qt's notes to the developers of Qt and of compositors, which a player can do nothing about:
// - Qt 6.8 on Wayland, at a fractional scale, learns the window's scale after it has cached the
//   old one, corrects its cache on the next repaint, and reports that asking for a Qt bug report
//   ("The cached device pixel ratio value was stale on window update. Please file a QTBUG ...").
//   The picture is drawn at the right scale all the same.
// - sway 1.12 tells the game's window twice that it lost the keyboard when the seat's last
//   keyboard goes away (a virtual one ending, a keyboard unplugged); Qt 6.11 ignores the second
//   and says so ("Ignoring unexpected wl_keyboard.leave event ... most likely a compositor bug").
// They are dropped; every other message goes where it went before.
void dropQtsNotesToDevelopers(QtMsgType type, const QMessageLogContext& context,
                              const QString& message) {
    if (type == QtWarningMsg &&
        (message.startsWith(
             QLatin1String("The cached device pixel ratio value was stale on window")) ||
         message.startsWith(QLatin1String("Ignoring unexpected wl_keyboard.leave event"))))
        return;
    if (replacedHandler() != nullptr)
        replacedHandler()(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// Qt 6.4's Wayland client can hang for good while it tears down its connection: one of its two
// event threads may leave after preparing to read from the display, and the other then waits
// for that read in wl_display_read_events, which the main thread waits for in turn. Seen as a
// game that stays in the process list after its window was closed. The game has nothing to
// save or release that the system does not take back, so on Wayland it ends right there.
[[noreturn]] void endWithoutTearingDownWayland(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace

int main(int argc, char* argv[]) {
    replacedHandler() = qInstallMessageHandler(dropQtsNotesToDevelopers);
    QApplication app(argc, argv);
    const bool ownTitleBar = drawsOwnTitleBar();

    QApplication::setDesktopFileName(QStringLiteral("io.github.zepagame.ZepaGame"));

    // Before the window exists, so that it is a frame to assistive technology from the start.
    zepa::installAccessibleInterfaces();
    zepa::Form1 window;
    if (ownTitleBar)
        window.showTitleBar();
    // Centred on the screen; on a screen too small for it, from the top-left corner.
    if (const QScreen* screen = window.screen()) {
        const QRect available = screen->availableGeometry();
        const QPoint centred = available.center() - window.rect().center();
        window.move(std::max(centred.x(), available.left()),
                    std::max(centred.y(), available.top()));
    }
    window.show();

    // The window icon can wait until the window is up.
    QTimer::singleShot(0, &window, [] { QApplication::setWindowIcon(windowIcon()); });
    const int status = QApplication::exec();
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        endWithoutTearingDownWayland(status);
    return status;
}
