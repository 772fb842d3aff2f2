// The game's one window: its controls, timers and surface, forwarding every event to the round.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "course/random_source.h"
#include "drawing/surface.h"
#include "game/round.h"
#include "qt/accessibility.h"
#include "qt/label_writer.h"

#include <QFont>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <optional>

class QComboBox;
class QPushButton;
class QSize;

namespace zepa {

class SurfaceView;
class TitleBar;

class Form1 : public QWidget {
    Q_OBJECT

public:
    // Live timers drive the game; Manual leaves them stopped so that a test calls the
    // timer handlers itself.
    enum class Clock { Live, Manual };

    // The game as a player gets it: seeded from the clock, timers live.
    Form1();
    // A reproducible game for tests.
    Form1(std::uint64_t seed, Clock clock);

    // The window's event handlers. Each runs to completion, then the controls, timers
    // and picture are brought in line with the round.
    void Form_Load();
    void Command1_Click();
    void Command1_MouseDown();
    void Command1_MouseUp();
    void Command2_Click();
    void Timer1_Timer();
    void Timer2_Timer();

    Round& round() { return round_; }
    const DrawingSurface& surface() const { return surface_; }
    QPushButton* mainButton() const { return Command1_; }
    QPushButton* exitButton() const { return Command2_; }
    QComboBox* levelList() const { return Combo1_; }
    const QTimer& gaugeTimer() const { return Timer1_; }
    const QTimer& motionTimer() const { return Timer2_; }

    // Gives the window a title bar of its own above the game, for a desktop that draws no frame
    // around it.
    void showTitleBar();
    TitleBar* titleBar() const { return titleBar_; }

    // The whole window magnified by a whole number, 1 to 4; the game itself is unchanged.
    static constexpr int MaxZoom = 4;
    int zoom() const { return zoom_; }
    void setZoom(int zoom);
    // Ctrl+Plus: one step larger, unless the window would no longer fit its screen.
    void zoomIn();
    // The largest zoom whose window, frame included, fits in the available area; at least 1.
    static int largestZoomThatFits(QSize available, QSize frame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void createZoomKeys();
    void placeControls();
    void fitListFont();
    void keepOnScreen();
    void sync();
    void applyInterval(QTimer& timer, int interval);

    Clock clock_;
    QtLabelWriter letters_;
    RandomSource random_;
    DrawingSurface surface_;
    Round round_;
    SurfaceView* view_ = nullptr;
    TitleBar* titleBar_ = nullptr;
    QPushButton* Command1_ = nullptr;
    QPushButton* Command2_ = nullptr;
    QComboBox* Combo1_ = nullptr;
    std::optional<SurfaceStandIns> standIns_; // made with the controls
    QTimer Timer1_;
    QTimer Timer2_;
    std::optional<GameStateValue> shownState_; // what the controls show; none before the first sync
    QFont baseFont_;
    int zoom_ = 1;
};

} // namespace zepa
