// Accessible interfaces for the game's window and for the stand-ins of what the surface shows.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/accessibility.h"

#include "game/controls.h"
#include "qt/game_window.h"
#include "qt/label_writer.h"

#include <QAbstractButton>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QTransform>

namespace zepa {

namespace {

// The gauge as a progress bar whose value is its lit segments. Screen readers read it and hear
// it move; only the player's mouse sets it.
class AccessibleGauge : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleGauge(GaugeStandIn* gauge)
        : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }

    QVariant currentValue() const override { return gauge()->lit(); }
    void setCurrentValue(const QVariant& /*value*/) override {}
    QVariant maximumValue() const override { return gauge()->segments(); }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    GaugeStandIn* gauge() const { return static_cast<GaugeStandIn*>(widget()); }
};

QAccessibleInterface* accessibleInterfaceFor(const QString& className, QObject* object) {
    if (className == QLatin1String(Form1::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    if (className == QLatin1String(CaptionStandIn::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::StaticText);
    if (className == QLatin1String(GaugeStandIn::staticMetaObject.className()))
        return new AccessibleGauge(static_cast<GaugeStandIn*>(object));
    return nullptr;
}

// Qt 6.8 tells a screen reader a widget's new name and description, and Orca speaks the focused
// widget's new name, and its description where only that changed. Qt 6.4's AT-SPI bridge tells
// only that they changed, and Orca 43 then says nothing of it. What Orca 43 does speak, whole, is
// the focus moving to another object: so there the focused widget's accessible object is
// replaced by a new one, which is given the focus. The old one no longer answers, so Orca tells
// the two apart even where the caption stays the same. The keyboard focus stays where it was.
void presentAgain(QWidget& focused) {
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    QAccessibleEvent gone(&focused, QAccessible::ObjectDestroyed);
    QAccessible::updateAccessibility(&gone);
    QAccessible::deleteAccessibleInterface(
        QAccessible::uniqueId(QAccessible::queryAccessibleInterface(&focused)));
    QAccessibleEvent created(&focused, QAccessible::ObjectCreated);
    QAccessible::updateAccessibility(&created);
    QAccessibleEvent focus(&focused, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
#else
    Q_UNUSED(focused);
#endif
}

// The labels that tell how a round ended.
bool isResult(std::size_t label) {
    return label == GameOverLabel || label == CongratulationsLabel;
}

// Stand-ins lie over the surface: clicks go through them to whatever is below, and they never
// take the focus.
void standIn(QWidget& widget) {
    widget.setAttribute(Qt::WA_TransparentForMouseEvents);
    widget.setFocusPolicy(Qt::NoFocus);
}

} // namespace

void installAccessibleInterfaces() {
    QAccessible::installFactory(accessibleInterfaceFor);
}

CaptionStandIn::CaptionStandIn(const QString& caption, QWidget* parent) : QLabel(parent) {
    standIn(*this);
    setAccessibleName(caption);
}

void CaptionStandIn::paintEvent(QPaintEvent* /*event*/) {
    // The surface shows the caption.
}

GaugeStandIn::GaugeStandIn(int segments, QWidget* parent) : QWidget(parent), segments_(segments) {
    standIn(*this);
    setAccessibleName(qtText(GaugeName));
}

void GaugeStandIn::setLit(int lit) {
    if (lit == lit_)
        return;
    lit_ = lit;
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(this, lit);
        QAccessible::updateAccessibility(&changed);
    }
}

void GaugeStandIn::paintEvent(QPaintEvent* /*event*/) {
    // The surface shows the segments.
}

SurfaceStandIns::SurfaceStandIns(const DrawingSurface& surface, QWidget& window, QWidget& levelList)
    : surface_(surface), gauge_(new GaugeStandIn(GaugeSegments, &window)) {
    for (int index = 0; index < surface_.labelCount(); ++index) {
        auto* caption = new CaptionStandIn(qtText(surface_.label(index).text), &window);
        caption->setVisible(surface_.isLabelVisible(index));
        captions_.push_back(caption);
    }
    captions_.at(LevelLabel)->setBuddy(&levelList);
    gauge_->hide();
}

void SurfaceStandIns::place(const QTransform& place) {
    for (std::size_t index = 0; index < captions_.size(); ++index)
        captions_[index]->setGeometry(
            place.mapRect(rectOf(surface_.label(static_cast<int>(index)).rect)));
    gauge_->setGeometry(place.mapRect(rectOf(DrawingSurface::pixels(GaugeArea))));
}

void SurfaceStandIns::sync(const Round& round, QWidget& field) {
    // The result is painted into the surface, so the playing field tells it too.
    const QString result = this->result();
    if (field.accessibleDescription() != result)
        field.setAccessibleDescription(result);

    for (std::size_t index = 0; index < captions_.size(); ++index) {
        CaptionStandIn& caption = *captions_[index];
        const bool shows = surface_.isLabelVisible(static_cast<int>(index));
        if (caption.isHidden() != shows)
            continue;
        caption.setVisible(shows);
        if (shows && isResult(index))
            announceResult(caption);
    }
    // The gauge is there from the start of a round to its end; at the title the exit button
    // takes its place.
    gauge_->setVisible(round.GameState != GameStateValue::Title);
    gauge_->setLit(round.litSegments());
}

QString SurfaceStandIns::result() const {
    for (const GameLabel label : {GameOverLabel, CongratulationsLabel})
        if (surface_.isLabelVisible(label))
            return qtText(surface_.label(label).text);
    return {};
}

void relabel(QAbstractButton& button, const QString& caption, const QString& description) {
    if (button.text() == caption && button.accessibleDescription() == description)
        return;
    // Asked before the change: a button that takes the focus afterwards is presented then.
    const bool focused = QAccessible::isActive() && button.hasFocus();
    button.setText(caption);
    button.setAccessibleDescription(description);
    if (focused)
        presentAgain(button);
}

void announceResult(CaptionStandIn& result) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (QAccessible::isActive()) {
        QAccessibleAnnouncementEvent announcement(&result, result.accessibleName());
        QAccessible::updateAccessibility(&announcement);
    }
#else
    Q_UNUSED(result);
#endif
}

QString withResult(const QString& result, const QString& description) {
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    if (!result.isEmpty()) {
        // One sentence after the other, as Orca reads them: "GAME OVER. Returns to the title",
        // "CONGRATULATIONS! Returns to the title".
        const bool ended = result.back().isPunct();
        return result + (ended ? QStringLiteral(" ") : QStringLiteral(". ")) + description;
    }
#else
    Q_UNUSED(result);
#endif
    return description;
}

} // namespace zepa
