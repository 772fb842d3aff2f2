// The X11 desktops: a private Xvfb, bare or under openbox, played with xdotool and read over xcb.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/e2e/driver.h"
#include "tests/x_display/x_display.h"

#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace zepa::e2e {

class X11Desktop : public Desktop {
public:
    X11Desktop(Kind kind, const Options& options);
    ~X11Desktop() override;

    // What the X server and the window manager hold, for the checks only X11 has.
    const xcb::Display& display() const { return *display_; }
    xcb::Display& display() { return *display_; }

    QProcessEnvironment environment() const override;
    QRect screen() const override;
    std::optional<Window> findWindow(qint64 pid) const override;
    QImage grab(const QRect& place) const override;
    bool movePointer(QPoint to) override;
    bool press(Button button) override;
    bool release(Button button) override;
    bool doubleClick() override;
    bool type(const Window& window, const QString& keys) override;
    bool moveWindow(const Window& window, QPoint topLeft) override;
    bool programsPlaceWindows() const override { return true; }
    std::vector<Closing> closings() const override;

protected:
    // The test's own folder, and the server's name for the programs that show on it.
    QTemporaryDir folder_;
    QString display_name_;

private:
    void startServer(QSize resolution);
    void startOpenbox();

    std::unique_ptr<xcb::Display> display_;

    QProcess server_;
    QProcess openbox_;
    double scale_ = 1;
};

// Rectangles between the two libraries.
inline QRect toQt(const xcb::Rect& r) {
    return QRect(r.x, r.y, r.width, r.height);
}
inline xcb::Rect toXcb(const QRect& r) {
    return xcb::Rect{r.x(), r.y(), r.width(), r.height()};
}

} // namespace zepa::e2e
