// What a blind player hears: Orca itself, in a desktop session of the test's own, speaks a round
// played with the mouse from START to its result, and its debug log is the record of its speech.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/seen.h"
#include "tests/e2e/x11_desktop.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zepa::e2e {
namespace {

// Orca writes its debug log through a Python file, which holds back what it writes until a few
// kilobytes have gathered, unless the file is a terminal: then every line goes out as it is
// written. So the log goes to a pseudo-terminal of the test's own, and is read as Orca speaks.
class TerminalLog {
public:
    TerminalLog() {
        leader_ = posix_openpt(O_RDWR | O_NOCTTY);
        char name[128] = {};
        if (leader_ < 0 || grantpt(leader_) != 0 || unlockpt(leader_) != 0 ||
            ptsname_r(leader_, name, sizeof name) != 0)
            return;
        path_ = QString::fromLocal8Bit(name);
        // The test holds the terminal open too, so that reading it never ends before Orca opens
        // it; raw, so that lines arrive as written.
        follower_ = open(name, O_RDWR | O_NOCTTY);
        termios mode{};
        if (follower_ < 0 || tcgetattr(follower_, &mode) != 0)
            return;
        cfmakeraw(&mode);
        tcsetattr(follower_, TCSANOW, &mode);
        reader_ = std::thread([this] { drain(); });
    }
    ~TerminalLog() {
        stop_ = true;
        if (reader_.joinable())
            reader_.join();
        for (const int fd : {follower_, leader_})
            if (fd >= 0)
                close(fd);
    }
    TerminalLog(const TerminalLog&) = delete;
    TerminalLog& operator=(const TerminalLog&) = delete;

    // The terminal's name, for Orca's --debug-file; empty if none could be made.
    const QString& path() const { return reader_.joinable() ? path_ : empty_; }
    std::string text() const {
        const std::lock_guard lock(mutex_);
        return text_;
    }
    std::size_t size() const {
        const std::lock_guard lock(mutex_);
        return text_.size();
    }

private:
    void drain() {
        std::vector<char> buffer(1 << 16);
        while (!stop_) {
            pollfd ready{leader_, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0)
                continue;
            const ssize_t n = read(leader_, buffer.data(), buffer.size());
            if (n > 0) {
                const std::lock_guard lock(mutex_);
                text_.append(buffer.data(), std::size_t(n));
            } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
                return;
            }
        }
    }

    int leader_ = -1;
    int follower_ = -1;
    QString path_;
    const QString empty_;
    std::thread reader_;
    std::atomic<bool> stop_ = false;
    mutable std::mutex mutex_;
    std::string text_;
};

// What Orca said, utterance by utterance, from its log's "SPEECH OUTPUT: '...'" lines, with the
// closing full stop and doubled blanks taken away. Orca may write the voice after the text, as a
// Python dictionary.
std::vector<QString> utterances(const std::string& log) {
    static const QRegularExpression line(QStringLiteral("SPEECH OUTPUT: '(.*?)'(\\s*\\{.*)?$"));
    std::vector<QString> said;
    for (const QString& text : QString::fromStdString(log).split('\n')) {
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch())
            continue;
        QString utterance = match.captured(1).simplified();
        if (utterance.endsWith('.'))
            utterance.chop(1);
        said.push_back(utterance);
    }
    return said;
}

std::string transcript(const std::vector<QString>& said) {
    std::string lines;
    for (const QString& text : said)
        lines += "\n  \"" + text.toStdString() + "\"";
    return lines;
}

// The main button as Orca names it: its caption, then its role ("START push button" in Orca 43,
// "START button" in Orca 48), or the caption alone where only the caption changed (Orca 51).
std::optional<QString> caption(const QString& text) {
    static const QRegularExpression button(
        QStringLiteral("^(START|JUMP|RETURN)([ ,]+(push )?button)?$"));
    const QRegularExpressionMatch match = button.match(text);
    return match.hasMatch() ? std::optional(match.captured(1)) : std::nullopt;
}

// The gauge's value: "5 percent" (Orca 43 and 48), "Progress bar 1. Power 5 percent" (Orca 51).
bool isValue(const QString& text) {
    static const QRegularExpression percent(QStringLiteral("\\b\\d+ percent$"));
    return percent.match(text).hasMatch();
}

bool isResult(const QString& text) {
    return text.contains(QStringLiteral("GAME OVER")) ||
           text.contains(QStringLiteral("CONGRATULATIONS!"));
}

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
// How often the result was said as part of RETURN's presentation: what Orca says right after the
// caption. Qt before 6.8 cannot announce, and Orca 43 speaks a notification that shows in only some
// rounds; what it says every time is the button that the round's end presents, and what it does.
long resultsWithReturn(const std::vector<QString>& said) {
    long count = 0;
    for (std::size_t at = 1; at < said.size(); ++at)
        count += caption(said[at - 1]) == QStringLiteral("RETURN") && isResult(said[at]);
    return count;
}
#endif

// A desktop session with a screen reader, as a blind player has it: a session bus, on which
// at-spi2-core's launcher brings up the accessibility bus; sound, here into a sink that plays
// nowhere (with no sound device Orca waits for its first utterance forever); speech-dispatcher;
// and Orca. Each is the test's own and ends with it.
class ScreenReaderSession {
public:
    explicit ScreenReaderSession(const Desktop& desktop) {
        const QString run = folder_.filePath(QStringLiteral("run"));
        QDir().mkpath(run);
        QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment_ = desktop.environment();
        const QString home = folder_.filePath(QStringLiteral("home"));
        for (const auto& [name, value] : {std::pair{"HOME", home},
                                          {"XDG_RUNTIME_DIR", run},
                                          {"XDG_CONFIG_HOME", home + "/.config"},
                                          {"XDG_DATA_HOME", home + "/.local/share"},
                                          {"XDG_CACHE_HOME", home + "/.cache"},
                                          {"LANG", QStringLiteral("C.UTF-8")},
                                          {"GSETTINGS_BACKEND", QStringLiteral("memory")},
                                          {"DBUS_SESSION_BUS_ADDRESS", busAddress()}})
            environment_.insert(QString::fromLatin1(name), value);
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "AT_SPI_BUS_ADDRESS"})
            environment_.remove(QString::fromLatin1(name));

        bus_.setProcessEnvironment(environment_);
        if (!startSessionBus(bus_, folder_.filePath(QStringLiteral("bus")), LongWait)) {
            problem_ = QStringLiteral("dbus-daemon did not start a session bus");
            return;
        }
        if (!startUntil(sound_, "pulseaudio",
                        {"-n", "--daemonize=no", "--exit-idle-time=-1", "-L", "module-null-sink",
                         "-L", "module-native-protocol-unix auth-anonymous=1"},
                        run + "/pulse/native") ||
            !startUntil(speech_, "speech-dispatcher",
                        {"--run-single", "--timeout", "0", "--communication-method", "unix_socket",
                         "--socket-path", run + "/speech-dispatcher/speechd.sock", "--log-dir",
                         folder_.filePath(QStringLiteral("speech-log"))},
                        run + "/speech-dispatcher/speechd.sock"))
            return;
        if (log_.path().isEmpty()) {
            problem_ = QStringLiteral("no pseudo-terminal for Orca's log");
            return;
        }
        // Orca is ready once it has said that it runs: it listens to the accessibility bus by
        // then.
        start(orca_, "orca", {"--debug-file=" + log_.path(), "--disable=braille"});
        if (!waitUntil([&] { return ended(orca_) || !said().empty(); }, 2 * LongWait))
            problem_ = QStringLiteral("Orca did not speak within %1 s").arg(2 * LongWait / 1000);
        else if (ended(orca_))
            problem_ = "Orca ended before it spoke: " + readText(QStringLiteral("orca.txt"));
    }
    ~ScreenReaderSession() {
        // Orca first, while what it speaks to is still there; the accessibility bus and its
        // registry end with the session bus.
        for (QProcess* process : {&orca_, &speech_, &sound_, &bus_})
            stop(*process, 5000);
    }
    ScreenReaderSession(const ScreenReaderSession&) = delete;
    ScreenReaderSession& operator=(const ScreenReaderSession&) = delete;

    const QString& problem() const { return problem_; }
    QString busAddress() const { return "unix:path=" + folder_.filePath(QStringLiteral("bus")); }
    std::vector<QString> said() const { return utterances(log_.text()); }
    // Waits until Orca has done with what came so far, as a player waits for it to finish speaking
    // before going on: its log stays still for a while. Orca handles events well after they come,
    // and what it handles late it may no longer tell as a change.
    bool waitForQuiet() const {
        std::size_t last = 0;
        auto since = std::chrono::steady_clock::now();
        return waitUntil(
            [&] {
                const auto now = std::chrono::steady_clock::now();
                if (const std::size_t size = log_.size(); size != last) {
                    last = size;
                    since = now;
                }
                return now - since >= std::chrono::milliseconds(700);
            },
            LongWait);
    }
    // Waits until what Orca said satisfies the condition, for at most the given time.
    bool waitForSpeech(const std::function<bool(const std::vector<QString>&)>& condition,
                       int milliseconds = LongWait) const {
        return waitUntil([&] { return condition(said()); }, milliseconds);
    }

private:
    void start(QProcess& process, const char* program, const QStringList& arguments) {
        process.setProcessEnvironment(environment_);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardOutputFile(folder_.filePath(QString::fromLatin1(program) + ".txt"));
        process.start(QString::fromLatin1(program), arguments);
    }
    // Starts a service and waits for its socket.
    bool startUntil(QProcess& process, const char* program, const QStringList& arguments,
                    const QString& socket) {
        start(process, program, arguments);
        if (waitUntil([&] { return ended(process) || QFile::exists(socket); }, LongWait) &&
            !ended(process))
            return true;
        problem_ = QStringLiteral("%1 did not open %2: %3")
                       .arg(QString::fromLatin1(program), socket,
                            readText(QString::fromLatin1(program) + ".txt"));
        return false;
    }
    QString readText(const QString& name) const {
        QFile file(folder_.filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()).trimmed()
                                              : QString();
    }

    QTemporaryDir folder_;
    QProcessEnvironment environment_;
    QProcess bus_;
    QProcess sound_;
    QProcess speech_;
    QProcess orca_;
    TerminalLog log_;
    QString problem_;
};

// The game is started as a desktop starts it, with nothing that turns its accessibility on:
// Qt turns it on because a screen reader runs. The X server is bare: the test gives the new
// window the focus once, as a desktop does. (openbox gives it again at every click, and Orca 48
// and 51 then say the window's title again and drop what changed meanwhile.)
TEST(Orca, SpeaksARoundFromStartToItsResultOnce) {
    X11Desktop desktop(Desktop::Kind::Xvfb, Desktop::Options{});
    ASSERT_EQ(desktop.problem().toStdString(), "");
    ScreenReaderSession session(desktop);
    ASSERT_EQ(session.problem().toStdString(), "");
    std::optional<Game> game;
    game.emplace(desktop, QStringList{"DBUS_SESSION_BUS_ADDRESS=" + session.busAddress()});
    ASSERT_TRUE(isUp(*game));
    ASSERT_TRUE(run("xdotool", {"windowfocus", "--sync", QString::number(game->window().id)}));
    game->park();

    const auto captions = [](const std::vector<QString>& said) {
        QStringList named;
        for (const QString& text : said)
            if (const std::optional<QString> name = caption(text))
                named << *name;
        return named;
    };
    // Waits, as a player listens, until Orca has said the caption so many times in all.
    const auto hears = [&](const QString& name, int times) {
        return session.waitForSpeech(
            [&](const auto& said) { return captions(said).count(name) >= times; });
    };
    // The focused button, before anything is pressed.
    EXPECT_TRUE(hears(QStringLiteral("START"), 1))
        << "Orca said nothing of the focused button:" << transcript(session.said());

    // A round with the mouse: START, then strong jumps, each launched when the gauge shows all
    // but its last segment, until the round ends; a fall comes within a few. Before each click the
    // player listens until Orca is done.
    session.waitForQuiet();
    ASSERT_TRUE(game->click(ButtonRightPart));
    game->park();
    ASSERT_TRUE(courseShown(game->waitFor(courseShown)));
    EXPECT_TRUE(hears(QStringLiteral("JUMP"), 1))
        << "Orca did not say the new caption:" << transcript(session.said());
    std::optional<GameLabel> end;
    int jumps = 0;
    for (; jumps < 12 && !end; ++jumps) {
        SCOPED_TRACE(jumps);
        session.waitForQuiet();
        ASSERT_TRUE(game->click(ButtonLeftPart));
        const auto nearlyFull = [](const Shot& s) { return litSegments(s) == GaugeSegments - 1; };
        ASSERT_TRUE(nearlyFull(game->waitFor(nearlyFull)));
        ASSERT_TRUE(desktop.press(Button::Left) && desktop.release(Button::Left));
        const Shot landed = game->waitFor(
            [](const Shot& s) { return result(s).has_value() || litSegments(s) == 0; }, FlightWait);
        end = result(landed);
        if (!end) {
            ASSERT_EQ(litSegments(landed), 0) << "the jump did not end";
        }
    }
    ASSERT_TRUE(end.has_value()) << "no round ended in twelve jumps";
    const QString shown =
        *end == Label2 ? QStringLiteral("GAME OVER") : QStringLiteral("CONGRATULATIONS!");
    EXPECT_TRUE(session.waitForSpeech([&](const auto& said) {
        return captions(said).contains(QStringLiteral("RETURN")) &&
               std::any_of(said.begin(), said.end(), isResult);
    })) << "Orca did not say RETURN and the result:"
        << transcript(session.said());
    // RETURN with the Space key: the keyboard still reaches the focused button. Once Orca has
    // said START again, it has said everything of the round.
    game->park();
    session.waitForQuiet();
    ASSERT_TRUE(game->type(QStringLiteral("space")));
    EXPECT_TRUE(hears(QStringLiteral("START"), 2))
        << "Orca did not say START again after RETURN:" << transcript(session.said());
    session.waitForQuiet();
    game.reset();

    const std::vector<QString> said = session.said();
    SCOPED_TRACE("Orca said:" + transcript(said));
    // Each new caption of the main button, in the order the round shows them.
    QStringList order = captions(said);
    order.removeDuplicates();
    EXPECT_EQ(order.join(' ').toStdString(), "START JUMP RETURN");
    const QStringList named = captions(said);
    ASSERT_FALSE(named.isEmpty());
    EXPECT_EQ(named.front(), "START");
    EXPECT_EQ(named.back(), "START");

    // What the button does: said with the focused button before anything is pressed, and
    // whenever it changes while the caption stays JUMP, as the gauge charges and in flight. (Orca
    // 43 says it with each new caption too; Orca 48 and 51 say only the caption then.)
    const auto isDescription = [](const QString& text) {
        return !text.isEmpty() && !caption(text) && !isValue(text) && !isResult(text);
    };
    const auto first = std::find_if(said.begin(), said.end(),
                                    [](const QString& text) { return caption(text).has_value(); });
    ASSERT_NE(first, said.end());
    EXPECT_TRUE(first + 1 != said.end() && isDescription(first[1]))
        << "nothing said of what START does";
    const auto jump = std::find_if(first, said.end(), [](const QString& text) {
        return caption(text) == QStringLiteral("JUMP");
    });
    const auto back = std::find_if(jump, said.end(), [](const QString& text) {
        return caption(text) == QStringLiteral("RETURN");
    });
    QStringList jumping;
    for (auto at = jump; at != back; ++at)
        if (isDescription(*at) && !jumping.contains(*at))
            jumping << *at;
    EXPECT_GE(jumping.size(), 2) << "what JUMP does: " << jumping.join(" / ").toStdString();

    // The gauge's value while it charges, and the result that shows, once.
    EXPECT_TRUE(std::any_of(jump, back, isValue)) << "no value of the gauge";
    EXPECT_EQ(std::count_if(said.begin(), said.end(), isResult), 1);
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    EXPECT_EQ(resultsWithReturn(said), 1) << "the result is not said with RETURN";
#endif
    EXPECT_EQ(std::count_if(said.begin(), said.end(),
                            [&](const QString& text) { return text.contains(shown); }),
              1)
        << shown.toStdString() << " shows on the screen";

    // Nothing for a blink or a step of the flight: these come by the dozen in every jump. Each
    // jump changes what the button does three times (the charge, the launch, the landing or the
    // round's end), and the round three more times (the title, the rest after START, the title
    // again); each change is said with at most a caption and a description. Orca adds that it
    // runs, the window's title, the result and the Space key's echo. The gauge's values are left
    // out: they come with its ticks.
    const auto others =
        std::count_if(said.begin(), said.end(), [](const QString& text) { return !isValue(text); });
    const int changes = 3 * jumps + 3;
    EXPECT_LE(others, 2 * changes + 4) << "Orca said more than the round's changes";
}

// A player who knows the game plays on without waiting for Orca, round after round, and listens
// only once a round has ended: by the time Orca has done speaking, it has said the result.
TEST(Orca, SpeaksTheResultOfEveryRoundBeforeItFallsSilent) {
    X11Desktop desktop(Desktop::Kind::Xvfb, Desktop::Options{});
    ASSERT_EQ(desktop.problem().toStdString(), "");
    ScreenReaderSession session(desktop);
    ASSERT_EQ(session.problem().toStdString(), "");
    std::optional<Game> game;
    game.emplace(desktop, QStringList{"DBUS_SESSION_BUS_ADDRESS=" + session.busAddress()});
    ASSERT_TRUE(isUp(*game));
    ASSERT_TRUE(run("xdotool", {"windowfocus", "--sync", QString::number(game->window().id)}));
    game->park();
    ASSERT_EQ(titleMismatches(game->waitFor([](const Shot& s) { return titleMismatches(s) == 0; })),
              0);
    const auto results = [&] {
        const std::vector<QString> said = session.said();
        return std::count_if(said.begin(), said.end(), isResult);
    };
    constexpr int Rounds = 10;
    int unsaid = 0;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        const auto before = results();
        ASSERT_TRUE(game->click(ButtonRightPart)); // START
        ASSERT_TRUE(courseShown(game->waitFor(courseShown)));
        std::optional<GameLabel> end;
        for (int jump = 0; jump < 12 && !end; ++jump) {
            ASSERT_TRUE(game->click(ButtonLeftPart));
            const auto nearlyFull = [](const Shot& s) {
                return litSegments(s) == GaugeSegments - 1;
            };
            ASSERT_TRUE(nearlyFull(game->waitFor(nearlyFull)));
            ASSERT_TRUE(desktop.press(Button::Left) && desktop.release(Button::Left));
            end = result(game->waitFor(
                [](const Shot& s) { return result(s).has_value() || litSegments(s) == 0; },
                FlightWait));
        }
        ASSERT_TRUE(end.has_value()) << "no round ended in twelve jumps";
        session.waitForQuiet();
        const auto said = results() - before;
        unsaid += said == 0;
        EXPECT_LE(said, 1) << "the result said more than once";
        ASSERT_TRUE(game->click(ButtonLeftPart)); // RETURN
        game->park();
        ASSERT_EQ(
            titleMismatches(game->waitFor([](const Shot& s) { return titleMismatches(s) == 0; })),
            0);
    }
    EXPECT_EQ(unsaid, 0) << "rounds of " << Rounds
                         << " whose result Orca did not say:" << transcript(session.said());
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    EXPECT_EQ(resultsWithReturn(session.said()), Rounds)
        << "rounds whose result was not said with RETURN:" << transcript(session.said());
#endif
}

} // namespace
} // namespace zepa::e2e
