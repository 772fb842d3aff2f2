// Accessible interfaces for the game's window and for the stand-ins of what the surface shows.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/accessibility.h"

#include "game/game_window.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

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
    if (className == QLatin1String(CaptionStandIn::staticMetaObject.className())) {
        auto* caption = static_cast<CaptionStandIn*>(object);
        return new QAccessibleWidget(caption, caption->role());
    }
    if (className == QLatin1String(GaugeStandIn::staticMetaObject.className()))
        return new AccessibleGauge(static_cast<GaugeStandIn*>(object));
    return nullptr;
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

CaptionStandIn::CaptionStandIn(const QString& caption, QAccessible::Role role, QWidget* parent)
    : QLabel(parent), role_(role) {
    standIn(*this);
    setAccessibleName(caption);
}

void CaptionStandIn::paintEvent(QPaintEvent* /*event*/) {
    // The surface shows the caption.
}

GaugeStandIn::GaugeStandIn(int segments, QWidget* parent) : QWidget(parent), segments_(segments) {
    standIn(*this);
    setAccessibleName(QStringLiteral("Power"));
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

QAccessible::Role resultRole() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    return QAccessible::StaticText;
#else
    return QAccessible::AlertMessage;
#endif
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

} // namespace zepa
