// The window's own title bar, for desktops that leave the frame to the program: the title, a
// close button, and a strip that moves the window when dragged.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QWidget>

namespace zepa {

// The close button: a cross, drawn at the display's own resolution.
class CloseButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit CloseButton(QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A strip across the top of its window. Like the frames GNOME draws, it shows the window's title
// in the middle and a close button at the right end, and no minimise or maximise: the game's
// window has a fixed size and nothing to gain from either. It keeps the desktop's font and size
// whatever the window's zoom, as a frame would. While another window has the keyboard, its title
// and button are faded to half strength, as GNOME fades its own frames' then, so that a player
// can tell at a glance whether keys will reach the game.
class TitleBar : public QWidget {
    Q_OBJECT

public:
    explicit TitleBar(QWidget* window);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CloseButton* close_;
};

} // namespace zepa
