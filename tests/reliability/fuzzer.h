// The event fuzzer's machinery: the events a player can make, their generator, the player that
// puts them to the real window with the invariants checked after each, and replay and shrinking.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/invariants.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zepa::fuzz {

using invariants::Violation;
using State = GameStateValue;

enum class Act : std::uint8_t {
    Press,       // a mouse button goes down at (x, y)
    DoublePress, // the same, within the double-click interval of the last press
    Release,     // a mouse button comes up at (x, y), wherever it went down
    Move,        // the pointer moves to (x, y), dragging whatever is held
    Click,       // press and release at (x, y)
    Key,         // a key pressed and released on the focused control
    KeyDown,     // a key pressed and held
    KeyUp,       // a key released
    Tab,         // focus to the next control (code 0) or the previous one (code 1)
    Tick1,       // the gauge timer
    Tick2,       // the motion timer
    Text,        // the level list's text set to LevelTexts()[code]
    Hide,        // the window hidden
    Show,        // the window shown again
    Zoom,        // Ctrl+Plus (code 0), Ctrl+Minus (1) or Ctrl+0 (2)
};

// Positions are window pixels at zoom 1; they are magnified with the window.
struct Event {
    Act act;
    int code;
    int x;
    int y;
};

// Level texts: the names themselves, the names in other cases and with stray characters, and
// texts no player would type: empty, a megabyte, other scripts, right-to-left, controls.
const std::vector<QString>& LevelTexts();

// An event as a player would tell it, for messages.
std::string describe(const Event& e);

// An event as a line of C++, for the regression table.
std::string literal(const Event& e);

// Events numbered, one a line, in both forms.
std::string listing(const std::vector<Event>& events);

// A 64-bit mix of a number, to make seeds of seeds.
std::uint64_t mix(std::uint64_t x);

// An episode's events from its seed: the same events on every machine and standard library.
std::vector<Event> episodeEvents(std::uint64_t seed, std::size_t count);

// The course seed a window gets for an episode.
std::uint64_t gameSeedOf(std::uint64_t episodeSeed);

// What happened in one episode.
struct Tally {
    long long events = 0, skipped = 0, rounds = 0, launches = 0, landings = 0, goals = 0, falls = 0,
              returns = 0, doubleClickLaunches = 0, hides = 0, zooms = 0, texts = 0, blinks = 0,
              landingsOnACharge = 0; // landings after a launch with segments on the gauge
    void add(const Tally& t) {
        events += t.events, skipped += t.skipped, rounds += t.rounds, launches += t.launches;
        landings += t.landings, goals += t.goals, falls += t.falls, returns += t.returns;
        doubleClickLaunches += t.doubleClickLaunches, hides += t.hides, zooms += t.zooms;
        texts += t.texts, blinks += t.blinks, landingsOnACharge += t.landingsOnACharge;
    }
};

struct Outcome {
    std::optional<Violation> violation; // nullopt: everything held
    bool crashed = false;
    std::size_t at = 0; // the event after which it broke
    Tally tally;
    State state = State::Title;     // after the last event played, before the episode's end
    std::int16_t platformCount = 0; // of the round played last

    bool failed() const { return crashed || violation.has_value(); }
    std::string name() const { return crashed ? "crash" : (violation ? violation->name : ""); }
};

// Plays the events on a fresh window up to the first broken invariant.
Outcome replay(std::uint64_t gameSeed, const std::vector<Event>& events);

// The same in a child process, so that a crash is an outcome like any other; quiet keeps the
// child's crash report to itself.
Outcome replayIsolated(std::uint64_t gameSeed, const std::vector<Event>& events, bool quiet);

// Cuts the events down while the same invariant still breaks: first everything after the
// failure, then ever smaller runs of events, down to single ones. Counts its replays.
std::vector<Event> shrink(std::uint64_t gameSeed, std::vector<Event> events, const Outcome& first,
                          bool isolated, int& replays);

// Keeps the offscreen platform's warnings about resizing, which tell nothing about the game, out
// of the output.
void quietenPlatform();

// On a crash, prints the run seed, the episode and its events up to the one that crashed.
void installCrashReport();

// The run and episode a crash report names.
void reportCrashesAs(std::uint64_t runSeed, long long episode);

} // namespace zepa::fuzz
