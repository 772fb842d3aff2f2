// Mouse input for tests that must say exactly when each press happens, and a count of the
// double-clicks that reach a widget, shared by the window tests and the event fuzzer.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointF>
#include <QWindow>

// Qt's own entry for synthetic pointer input, the one QTest uses; called directly so that a test
// sets every timestamp itself and a double-click happens exactly when it asks for one.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button,
                                      QEvent::Type type, Qt::KeyboardModifiers mods, int timestamp);

namespace zepa::qt_input {

// One press, release or move at a point of the window, in its own pixels, at the given time in
// milliseconds. `held` is every button down once the event has happened; `button` is the one
// that changed (none for a move). Qt makes a double-click of a press of the same button close
// enough in place and time to the last one.
inline void mouseAt(QWindow* window, QEvent::Type type, const QPointF& local,
                    Qt::MouseButton button, Qt::MouseButtons held, int timestamp) {
    qt_handleMouseEvent(window, local, window->mapToGlobal(local), held, button, type, {},
                        timestamp);
}

// Counts the double-clicks Qt delivers to the widgets it is installed on, to tell a press that
// reached a button as a double-click from one that Qt took for a plain press.
class DoubleClickSpy : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        count += event->type() == QEvent::MouseButtonDblClick ? 1 : 0;
        return false;
    }
};

} // namespace zepa::qt_input
