// Counts the events of one kind that reach an object, or every object when it watches the
// application, and the region of the paint events among them.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>

namespace zepa {

class EventTally : public QObject {
public:
    EventTally(QEvent::Type type, QObject* watched) : type_(type), watched_(watched) {
        watched_->installEventFilter(this);
    }
    ~EventTally() override { watched_->removeEventFilter(this); }
    EventTally(const EventTally&) = delete;
    EventTally& operator=(const EventTally&) = delete;

    int count = 0;
    QRegion painted; // for paint events: what they repainted

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == type_) {
            ++count;
            if (type_ == QEvent::Paint)
                painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }

private:
    QEvent::Type type_;
    QObject* watched_;
};

} // namespace zepa
