// What a screen reader meets: the real game on Xvfb, read over AT-SPI on a session bus of the
// test's own, as Orca reads it: the named tree, the gauge's value while it charges, and each
// round's result said once.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/seen.h"
#include "tests/e2e/x11_desktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QThread>

#include <atspi/atspi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zepa::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// libatspi hands out references to GObjects; each is given back when its holder goes.
struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Object = std::unique_ptr<AtspiAccessible, Unref>;

std::string text(gchar* owned) {
    std::string copy = owned != nullptr ? owned : "";
    g_free(owned);
    return copy;
}

std::string nameOf(AtspiAccessible* object) {
    return text(atspi_accessible_get_name(object, nullptr));
}

AtspiRole roleOf(AtspiAccessible* object) {
    return atspi_accessible_get_role(object, nullptr);
}

std::string roleName(AtspiRole role) {
    return text(atspi_role_get_name(role));
}

bool showing(AtspiAccessible* object) {
    AtspiStateSet* states = atspi_accessible_get_state_set(object);
    const bool shows = atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    g_object_unref(states);
    return shows;
}

std::vector<Object> childrenOf(AtspiAccessible* object) {
    std::vector<Object> children;
    const int count = atspi_accessible_get_child_count(object, nullptr);
    for (int index = 0; index < count; ++index)
        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(object, index, nullptr))
            children.emplace_back(child);
    return children;
}

// What a screen reader says as it is told of a change: an announcement (object:announcement) by
// its text, a notification that shows (object:state-changed:showing) by its name, and a button that
// takes the focus (object:state-changed:focused) by its name and what it does.
struct Heard {
    std::vector<std::string> said;
    std::vector<std::string> valueChanges; // the names of the objects whose value moved
};

void listen(AtspiEvent* event, void* data) {
    auto& heard = *static_cast<Heard*>(data);
    const std::string type = event->type != nullptr ? event->type : "";
    if (type.starts_with("object:announcement")) {
        if (G_VALUE_HOLDS_STRING(&event->any_data))
            heard.said.emplace_back(g_value_get_string(&event->any_data));
    } else if (type.starts_with("object:state-changed:showing")) {
        if (event->source != nullptr && event->detail1 == 1 &&
            roleOf(event->source) == ATSPI_ROLE_NOTIFICATION)
            heard.said.push_back(nameOf(event->source));
    } else if (type.starts_with("object:state-changed:focused")) {
        if (event->source != nullptr && event->detail1 == 1 &&
            roleOf(event->source) == ATSPI_ROLE_PUSH_BUTTON)
            heard.said.push_back(nameOf(event->source) + " " +
                                 text(atspi_accessible_get_description(event->source, nullptr)));
    } else if (type.starts_with("object:property-change:accessible-value") &&
               event->source != nullptr) {
        heard.valueChanges.push_back(nameOf(event->source));
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

// The rounds' results in what was said, each time one was said, in order.
std::vector<std::string> resultsIn(const std::vector<std::string>& said) {
    std::vector<std::string> results;
    for (const std::string& text : said)
        for (const std::string result : {"GAME OVER", "CONGRATULATIONS!"})
            for (auto at = text.find(result); at != std::string::npos;
                 at = text.find(result, at + 1))
                results.push_back(result);
    return results;
}

// A desktop session's buses, the test's own: a session bus, on which at-spi2-core's launcher
// starts the accessibility bus and its registry when asked for them, and this process connected
// to them as a screen reader is. libatspi connects once for the life of a process, so the buses
// are brought up once for all the tests in it.
class Session {
public:
    Session() {
        const QString socket = folder_.filePath(QStringLiteral("bus"));
        if (!startSessionBus(bus_, socket, LongWait)) {
            problem_ = QStringLiteral("dbus-daemon did not start a session bus");
            return;
        }
        // As a screen reader in the session finds the accessibility bus: by asking the session
        // bus for it, not from an address or an X property of its own.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address().toLocal8Bit());
        qunsetenv("AT_SPI_BUS_ADDRESS");
        qunsetenv("DISPLAY");
        // The session bus starts at-spi2-core's launcher when the accessibility bus is first
        // asked for. libatspi asks with D-Bus's default timeout; a busy machine may take longer to
        // start it, so it is asked here first, with a timeout of the test's own.
        QDBusConnection session = QDBusConnection::connectToBus(address(), QStringLiteral("a11y"));
        const QDBusMessage busAddress =
            session.call(QDBusMessage::createMethodCall(
                             QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                             QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
                         QDBus::Block, 3 * LongWait);
        QDBusConnection::disconnectFromBus(QStringLiteral("a11y"));
        if (busAddress.type() != QDBusMessage::ReplyMessage) {
            problem_ = QStringLiteral("at-spi2-core gave no accessibility bus: ") +
                       busAddress.errorMessage();
            return;
        }
        if (const int status = atspi_init(); status != 0) {
            problem_ = status == 1 ? QStringLiteral("libatspi was connected already")
                                   : QStringLiteral("libatspi could not connect (%1)").arg(status);
            return;
        }
        // Its messages come on a main context of the test's own, which it runs while it waits.
        context_ = g_main_context_new();
        atspi_set_main_context(context_);
        listener_ = atspi_event_listener_new(listen, &heard_, nullptr);
        for (const char* type :
             {"object:announcement", "object:state-changed:showing", "object:state-changed:focused",
              "object:property-change:accessible-value"})
            if (!atspi_event_listener_register(listener_, type, nullptr))
                problem_ = QStringLiteral("no listener for %1").arg(QLatin1String(type));
    }
    ~Session() {
        if (listener_ != nullptr)
            g_object_unref(listener_);
        atspi_exit();
        // The launcher, its bus and the registry end with the session bus.
        stop(bus_, 5000);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const QString& problem() const { return problem_; }
    QString address() const { return "unix:path=" + folder_.filePath(QStringLiteral("bus")); }
    Heard& heard() { return heard_; }

    // Lets libatspi deliver what has come, for at most the given time or until the condition
    // holds.
    bool pumpUntil(const std::function<bool()>& condition, int milliseconds) {
        const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            while (g_main_context_iteration(context_, FALSE)) {
            }
            if (condition())
                return true;
            if (Clock::now() > end)
                return false;
            QThread::msleep(10);
        }
    }

private:
    QTemporaryDir folder_;
    QProcess bus_;
    QString problem_;
    GMainContext* context_ = nullptr;
    AtspiEventListener* listener_ = nullptr;
    Heard heard_;
};

class ScreenReader : public ::testing::Test {
public:
    static void SetUpTestSuite() { session_ = new Session; }
    static void TearDownTestSuite() {
        delete session_;
        session_ = nullptr;
    }

protected:
    static Session& session() { return *session_; }

    void SetUp() override {
        ASSERT_EQ(session().problem().toStdString(), "");
        desktop = std::make_unique<X11Desktop>(Desktop::Kind::Xvfb, Desktop::Options{});
        ASSERT_EQ(desktop->problem().toStdString(), "");
        // Qt finds the accessibility bus through the session bus; given AT_SPI_BUS_ADDRESS it
        // connects but is never seen by the registry.
        game.emplace(*desktop, QStringList{"DBUS_SESSION_BUS_ADDRESS=" + session().address(),
                                           QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1")});
        ASSERT_TRUE(isUp(*game));
        game->park();
        // The game's application on the accessibility bus, by its process.
        const bool registered = session().pumpUntil(
            [&] {
                Object desktopRoot(atspi_get_desktop(0));
                for (Object& application : childrenOf(desktopRoot.get()))
                    if (atspi_accessible_get_process_id(application.get(), nullptr) ==
                        static_cast<guint>(game->pid())) {
                        atspi_accessible_set_cache_mask(application.get(), ATSPI_CACHE_NONE);
                        app = std::move(application);
                        return true;
                    }
                return false;
            },
            LongWait);
        ASSERT_TRUE(registered) << "the game never showed on the accessibility bus";
        session().heard() = {};
    }

    // The game's one window: the application's frame, else whatever it shows first.
    Object window() {
        std::vector<Object> windows = childrenOf(app.get());
        for (Object& window : windows)
            if (roleOf(window.get()) == ATSPI_ROLE_FRAME)
                return std::move(window);
        return windows.empty() ? nullptr : std::move(windows.front());
    }

    // The window's children a screen reader finds showing, by role and name.
    std::vector<std::pair<std::string, std::string>> showingChildren() {
        std::vector<std::pair<std::string, std::string>> found;
        if (Object frame = window())
            for (Object& child : childrenOf(frame.get()))
                if (showing(child.get()))
                    found.emplace_back(roleName(roleOf(child.get())), nameOf(child.get()));
        return found;
    }

    Object findShowing(AtspiRole role, const std::string& name = {}) {
        if (Object frame = window())
            for (Object& child : childrenOf(frame.get()))
                if (roleOf(child.get()) == role && showing(child.get()) &&
                    (name.empty() || nameOf(child.get()) == name))
                    return std::move(child);
        return nullptr;
    }

    // START, once the title offers it, then JUMP: the gauge charges.
    void startCharging() {
        ASSERT_TRUE(session().pumpUntil(
            [&] { return findShowing(ATSPI_ROLE_PUSH_BUTTON, "START") != nullptr; }, LongWait));
        ASSERT_TRUE(game->click(ButtonRightPart));
        game->park();
        ASSERT_TRUE(courseShown(game->waitFor(courseShown)));
        ASSERT_TRUE(game->click(ButtonLeftPart));
    }

    std::unique_ptr<Desktop> desktop;
    std::optional<Game> game; // ends before its desktop
    Object app;

private:
    static Session* session_;
};

Session* ScreenReader::session_ = nullptr;

using Role = std::pair<std::string, std::string>;

TEST_F(ScreenReader, TheWindowIsANamedFrameOfItsControlsAndCaptions) {
    Object frame = window();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(roleOf(frame.get()), ATSPI_ROLE_FRAME) << roleName(roleOf(frame.get()));
    EXPECT_EQ(QString::fromStdString(nameOf(frame.get())).trimmed(), "ZEPA GAME");

    // Everything the title shows, each once; the result captions and the gauge are not there yet.
    const std::vector<Role> expected = {
        {roleName(ATSPI_ROLE_PUSH_BUTTON), "START"},
        {roleName(ATSPI_ROLE_PUSH_BUTTON), "EXIT"},
        {roleName(ATSPI_ROLE_LABEL), "ZEPA GAME"},
        {roleName(ATSPI_ROLE_LABEL), "LEVEL"},
        {roleName(ATSPI_ROLE_LABEL), "Programmed by Tovrel"},
    };
    const std::vector<Role> found = showingChildren();
    for (const Role& role : expected)
        EXPECT_EQ(std::count(found.begin(), found.end(), role), 1)
            << role.first << " \"" << role.second << "\"";
    for (const Role& role : found) {
        EXPECT_NE(role.second, "GAME OVER");
        EXPECT_NE(role.second, "CONGRATULATIONS!");
        EXPECT_NE(role.first, roleName(ATSPI_ROLE_PROGRESS_BAR));
    }

    // The level list is named by its label: a screen reader reads "LEVEL" with it.
    Object list = findShowing(ATSPI_ROLE_COMBO_BOX);
    ASSERT_NE(list, nullptr);
    std::vector<std::string> labels;
    GArray* relations = atspi_accessible_get_relation_set(list.get(), nullptr);
    for (guint index = 0; relations != nullptr && index < relations->len; ++index) {
        AtspiRelation* relation = g_array_index(relations, AtspiRelation*, index);
        if (atspi_relation_get_relation_type(relation) == ATSPI_RELATION_LABELLED_BY)
            for (int target = 0; target < atspi_relation_get_n_targets(relation); ++target) {
                Object label(atspi_relation_get_target(relation, target));
                labels.push_back(roleName(roleOf(label.get())) + " " + nameOf(label.get()));
            }
        g_object_unref(relation);
    }
    if (relations != nullptr)
        g_array_free(relations, TRUE);
    EXPECT_EQ(labels, std::vector<std::string>{roleName(ATSPI_ROLE_LABEL) + " LEVEL"});
}

TEST_F(ScreenReader, TheGaugeIsAValueThatMovesWhileItCharges) {
    ASSERT_NO_FATAL_FAILURE(startCharging());
    Object gauge;
    session().pumpUntil([&] { return (gauge = findShowing(ATSPI_ROLE_PROGRESS_BAR)) != nullptr; },
                        LongWait);
    ASSERT_NE(gauge, nullptr) << "no progress bar shows while the gauge charges";
    EXPECT_FALSE(nameOf(gauge.get()).empty());
    AtspiValue* value = atspi_accessible_get_value_iface(gauge.get());
    ASSERT_NE(value, nullptr) << "the gauge has no value";
    const double lowest = atspi_value_get_minimum_value(value, nullptr);
    const double highest = atspi_value_get_maximum_value(value, nullptr);
    EXPECT_LT(lowest, highest);
    // Read as a screen reader reads it, again and again: it climbs step by step, and wraps.
    std::vector<double> read;
    session().pumpUntil(
        [&] {
            const double now = atspi_value_get_current_value(value, nullptr);
            if (read.empty() || read.back() != now)
                read.push_back(now);
            return read.size() >= 6;
        },
        LongWait);
    g_object_unref(value);
    ASSERT_GE(read.size(), 6U) << "the gauge's value did not move";
    for (const double v : read) {
        EXPECT_GE(v, lowest);
        EXPECT_LE(v, highest);
    }
    int rises = 0;
    for (std::size_t at = 1; at < read.size(); ++at)
        rises += read[at] > read[at - 1];
    EXPECT_GE(rises, 4) << "the value should mostly climb";
    // And each move is told, so that a screen reader need not ask.
    const std::string name = nameOf(gauge.get());
    EXPECT_TRUE(session().pumpUntil(
        [&] {
            const auto& changes = session().heard().valueChanges;
            return std::count(changes.begin(), changes.end(), name) >= 3;
        },
        LongWait))
        << "no value changes were told";
}

TEST_F(ScreenReader, EachFinishedRoundIsSaidOnceWithItsResult) {
    std::vector<std::string> results;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(startCharging());
        Object gauge;
        std::optional<GameLabel> end;
        for (int jump = 0; jump < 12 && !end; ++jump) {
            SCOPED_TRACE(jump);
            if (jump > 0) {
                ASSERT_TRUE(game->click(ButtonLeftPart));
            }
            session().pumpUntil(
                [&] { return (gauge = findShowing(ATSPI_ROLE_PROGRESS_BAR)) != nullptr; },
                LongWait);
            ASSERT_NE(gauge, nullptr);
            // A strong jump, pressed as the gauge nears its top, as read from the gauge itself.
            AtspiValue* value = atspi_accessible_get_value_iface(gauge.get());
            ASSERT_NE(value, nullptr);
            const double highest = atspi_value_get_maximum_value(value, nullptr);
            EXPECT_TRUE(session().pumpUntil(
                [&] { return atspi_value_get_current_value(value, nullptr) >= highest - 1; },
                LongWait));
            g_object_unref(value);
            ASSERT_TRUE(game->moveTo(ButtonLeftPart) && desktop->press(Button::Left) &&
                        desktop->release(Button::Left));
            game->park();
            const Shot landed = game->waitFor(
                [](const Shot& s) { return result(s).has_value() || litSegments(s) == 0; },
                FlightWait);
            end = result(landed);
        }
        ASSERT_TRUE(end.has_value()) << "no round ended in twelve jumps";
        results.push_back(*end == Label2 ? "GAME OVER" : "CONGRATULATIONS!");
        EXPECT_TRUE(session().pumpUntil(
            [&] { return resultsIn(session().heard().said).size() >= results.size(); }, LongWait))
            << "the result was not said";
        // RETURN, back to the title for the next round.
        ASSERT_TRUE(game->click(ButtonRightPart));
        game->park();
        ASSERT_TRUE(
            session().pumpUntil([&] { return !findShowing(ATSPI_ROLE_PROGRESS_BAR); }, LongWait));
    }
    // Whatever else was on its way has arrived by now.
    session().pumpUntil([] { return false; }, 1000);
    EXPECT_EQ(resultsIn(session().heard().said), results);
}

} // namespace
} // namespace zepa::e2e
