// The game window: controls at their places, mouse and timer events turned into round handlers.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/game_window.h"

#include "game/controls.h"
#include "game/title_screen.h"
#include "qt/accessibility.h"
#include "qt/surface_view.h"
#include "qt/title_bar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTransform>

#include <algorithm>
#include <string_view>

namespace zepa {

Form1::Form1() : Form1(RandomSource::clockSeed(), Clock::Live) {}

Form1::Form1(std::uint64_t seed, Clock clock)
    : clock_(clock), random_(seed), surface_(themeButtonFace(), letters_),
      round_(surface_, random_) {
    // Before the first change of the window that assistive technology is told of: Qt keeps the
    // accessible interface it makes then for the window's life.
    installAccessibleInterfaces();
    setWindowTitle(qtText(WindowCaption));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    baseFont_ = font();
    QPalette background = palette();
    background.setColor(QPalette::Window,
                        QColor::fromRgb(static_cast<QRgb>(surface_.buttonFace())));
    setPalette(background);

    addGameLabels(surface_, desktopLabelTheme());
    surface_.ClearSurface();
    createControls();
    createZoomKeys();

    Timer1_.setTimerType(Qt::PreciseTimer);
    Timer2_.setTimerType(Qt::PreciseTimer);
    connect(&Timer1_, &QTimer::timeout, this, &Form1::Timer1_Timer);
    connect(&Timer2_, &QTimer::timeout, this, &Form1::Timer2_Timer);

    Form_Load();
}

void Form1::createControls() {
    view_ = new SurfaceView(surface_, this);
    view_->setAccessibleName(qtText(FieldName));

    // Its caption and description follow the round, from the first sync on.
    Command1_ = new QPushButton(this);
    Command1_->installEventFilter(this);
    connect(Command1_, &QPushButton::clicked, this, &Form1::Command1_Click);

    Command2_ = new QPushButton(qtText(Command2Caption), this);
    Command2_->setAccessibleDescription(qtText(ExitDescription));
    connect(Command2_, &QPushButton::clicked, this, &Form1::Command2_Click);

    Combo1_ = new QComboBox(this);
    Combo1_->setEditable(true);
    // Completion would turn typed text such as "e" or "easy" into "EASY"; what the player
    // types is matched exactly, as typed.
    Combo1_->setCompleter(nullptr);
    Combo1_->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string_view level : LevelTexts)
        Combo1_->addItem(qtText(level));
    Combo1_->setCurrentIndex(FirstLevel);
    Combo1_->setAccessibleName(qtText(LevelListName));
    Combo1_->setAccessibleDescription(qtText(LevelListDescription));

    standIns_.emplace(surface_, *this, *Combo1_);

    setTabOrder(Command1_, Command2_);
    setTabOrder(Command2_, Combo1_);
    Command1_->setFocus();
    placeControls();
}

void Form1::showTitleBar() {
    if (titleBar_ != nullptr)
        return;
    titleBar_ = new TitleBar(this);
    titleBar_->show();
    placeControls();
}

void Form1::placeControls() {
    // The game's own places, magnified; below the title bar where the window has one.
    const int top = titleBar_ != nullptr ? titleBar_->height() : 0;
    const QTransform place =
        QTransform::fromScale(zoom_, zoom_) * QTransform::fromTranslate(0, top);
    const QSize field = QSize(DrawingSurface::Width, DrawingSurface::Height) * zoom_;
    setFixedSize(field + QSize(0, top));
    if (titleBar_ != nullptr)
        titleBar_->setGeometry(0, 0, field.width(), top);
    view_->move(0, top);
    Command1_->setGeometry(place.mapRect(rectOf(MainButtonPlace)));
    Command2_->setGeometry(place.mapRect(rectOf(ExitButtonPlace)));
    Combo1_->setGeometry(place.mapRect(rectOf(LevelListPlace)));
    fitListFont();
    standIns_->place(place);
}

void Form1::fitListFont() {
    // The list keeps its place and height whatever the desktop's text size, and a line of large
    // text would not fit its edit field: the letters' tops and bottoms would be cut. Its font
    // steps down from the window's until a line fits; a font that fits is the window's own.
    QStyleOptionComboBox option;
    option.initFrom(Combo1_);
    option.editable = true;
    option.frame = Combo1_->hasFrame();
    const int room =
        Combo1_->style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, Combo1_)
            .height();
    const FontSize size = sizeOf(font());
    const FontSize fitting = largestFittingSize(size, [&](FontSize smaller) {
        return QFontMetrics(withSize(font(), smaller)).height() <= room;
    });
    Combo1_->setFont(fitting == size ? QFont() : withSize(font(), fitting));
}

void Form1::createZoomKeys() {
    // Ctrl+Plus is Ctrl+Shift+= on many keyboards, so Ctrl+= zooms in as well.
    const auto addKey = [this](const QKeySequence& keys, auto action) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, action);
    };
    addKey(QKeySequence::ZoomIn, [this] { zoomIn(); });
    addKey(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { zoomIn(); });
    addKey(QKeySequence::ZoomOut, [this] { setZoom(zoom_ - 1); });
    addKey(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { setZoom(1); });
}

void Form1::setZoom(int zoom) {
    zoom = std::clamp(zoom, 1, MaxZoom);
    if (zoom == zoom_)
        return;
    zoom_ = zoom;
    QFont scaled = baseFont_;
    if (baseFont_.pointSizeF() > 0)
        scaled.setPointSizeF(baseFont_.pointSizeF() * zoom);
    else
        scaled.setPixelSize(baseFont_.pixelSize() * zoom);
    setFont(scaled);
    view_->setZoom(zoom);
    placeControls();
    keepOnScreen();
}

void Form1::zoomIn() {
    // The frame is all that does not grow with the zoom: what the window manager draws around
    // the client area, and the window's own title bar. On a screen that is scaled, both sizes
    // are in the same logical pixels.
    const QScreen* shownOn = screen();
    const QSize frame =
        frameGeometry().size() - QSize(DrawingSurface::Width, DrawingSurface::Height) * zoom_;
    const int fits = shownOn == nullptr
                         ? MaxZoom
                         : largestZoomThatFits(shownOn->availableGeometry().size(), frame);
    if (zoom_ < fits)
        setZoom(zoom_ + 1);
}

int Form1::largestZoomThatFits(QSize available, QSize frame) {
    for (int zoom = MaxZoom; zoom > 1; --zoom) {
        const QSize window = QSize(DrawingSurface::Width, DrawingSurface::Height) * zoom + frame;
        if (window.width() <= available.width() && window.height() <= available.height())
            return zoom;
    }
    return 1;
}

void Form1::keepOnScreen() {
    // A window that grows to the right and down may no longer fit where it stood; move it
    // back onto the screen, top-left corner first. A Wayland client cannot place itself; there
    // the compositor keeps it in view.
    const QScreen* shownOn = isVisible() ? screen() : nullptr;
    if (shownOn == nullptr)
        return;
    const QRect available = shownOn->availableGeometry();
    const QRect frame = frameGeometry();
    const int x =
        std::max(available.left(), std::min(frame.left(), available.right() - frame.width() + 1));
    const int y =
        std::max(available.top(), std::min(frame.top(), available.bottom() - frame.height() + 1));
    if (x != frame.left() || y != frame.top())
        move(x, y);
}

void Form1::Form_Load() {
    // Neither timer runs at the title: the window sleeps until the player acts.
    sync();
}

void Form1::Command1_Click() {
    const QByteArray level = Combo1_->currentText().toUtf8();
    round_.click(std::string_view(level.constData(), static_cast<std::size_t>(level.size())));
    sync();
}

void Form1::Command1_MouseDown() {
    round_.mouseDown();
    sync();
}

void Form1::Command1_MouseUp() {
    round_.mouseUp();
    sync();
}

void Form1::Command2_Click() {
    close();
}

void Form1::Timer1_Timer() {
    round_.gaugeTick();
    sync();
}

void Form1::Timer2_Timer() {
    round_.motionTick();
    sync();
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    // Mouse events, not the button's pressed()/released() signals: those come from the
    // Space key too, and the keyboard must never launch. A fast second press arrives
    // as a double-click; it is a press all the same.
    if (watched == Command1_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            Command1_MouseDown();
            break;
        case QEvent::MouseButtonRelease:
            Command1_MouseUp();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::closeEvent(QCloseEvent* event) {
    // Ending the program: no timer event may follow.
    Timer1_.stop();
    Timer2_.stop();
    event->accept();
}

void Form1::sync() {
    const GameStateValue state = round_.GameState;
    if (state != shownState_) {
        shownState_ = state;
        // The round's result shows with the state that ends it, so it is known here already.
        relabel(*Command1_, qtText(Command1Caption(state)),
                withResult(standIns_->result(), qtText(mainButtonDescription(state))));
        const bool title = state == GameStateValue::Title;
        Combo1_->setVisible(title);
        Command2_->setVisible(title);
        if (!title && focusWidget() != Command1_)
            Command1_->setFocus();
    }
    standIns_->sync(round_, *view_);

    const bool gaugeWasRunning = Timer1_.isActive();
    applyInterval(Timer1_, round_.Timer1Interval);
    applyInterval(Timer2_, round_.Timer2Interval);
    // A charge begins: the blink's timer restarts with the gauge's, so that a blink falls due
    // together with every (BlinkInterval / GaugeInterval)th gauge tick and both reach the screen
    // as one repaint, one frame for the display server, rather than two a few milliseconds
    // apart. The blink keeps its pace; only the one toggle after the press comes up to a period
    // later.
    static_assert(BlinkInterval % GaugeInterval == 0, "a blink shares a gauge tick");
    if (!gaugeWasRunning && Timer1_.isActive() && Timer2_.isActive())
        Timer2_.start(Timer2_.interval());

    const QRegion dirty = regionOf(surface_.takeDirty());
    if (!dirty.isEmpty())
        view_->surfaceChanged(dirty);
}

void Form1::applyInterval(QTimer& timer, int interval) {
    // Re-arming a running timer restarts its countdown, so it is touched only when the
    // interval really changes; otherwise every tick would add its own time to the period.
    if (clock_ == Clock::Manual)
        return;
    if (interval <= 0)
        timer.stop();
    else if (!timer.isActive() || timer.interval() != interval)
        timer.start(interval);
}

} // namespace zepa
