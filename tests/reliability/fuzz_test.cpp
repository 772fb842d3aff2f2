// A randomized event fuzzer: drives the real window with mouse, keyboard, timer, text and window
// events from a seed, checks the game's invariants after every event, and shrinks a failure to
// the shortest event list that still fails. The event lists it once shrunk are kept here, so
// that their faults stay away.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/reliability/fuzzer.h"
#include "tests/support/run_length.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace zepa {
namespace {

using namespace fuzz;

long long envNumber(const char* name, long long fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::strtoll(value, nullptr, 0) : fallback;
}

constexpr long long DefaultEvents = 200000;

// The run's settings. CI runs the defaults; anyone may run longer or from another seed, and an
// emulated build a share of the default length (ZEPA_RELIABILITY_SCALE).
struct RunSettings {
    std::uint64_t seed = static_cast<std::uint64_t>(envNumber("ZEPA_FUZZ_SEED", 20261213));
    long long events = envNumber("ZEPA_FUZZ_EVENTS", scaledCount(DefaultEvents));
    long long episodeLength = envNumber("ZEPA_FUZZ_EPISODE_EVENTS", 2000);
    long long onlyEpisode = envNumber("ZEPA_FUZZ_EPISODE", -1);
    bool isolated = envNumber("ZEPA_FUZZ_ISOLATE", 0) != 0;
};

// Event lists shrunk from failures, each kept so that its fault stays away. A list depends on
// the course its seed lays and on the game's answers to its events; each case also says what it
// must still make happen, so that a change elsewhere cannot quietly turn it into a list that
// tests nothing.
struct Regression {
    const char* name;
    std::uint64_t gameSeed;
    std::vector<Event> events;
    const char* exercises;
    bool (*happened)(const Outcome&);
};

const Regression Regressions[] = {
    // The fuzzer's own pointer once landed half a pixel right of where it aimed, so a press on
    // the main button's last pixel column missed the button.
    {"a press on the main button's last pixel column launches",
     18229633424166351067ULL,
     {
         {Act::Press, 0, 137, 251},
         {Act::Release, 0, 127, 252},
         {Act::Key, 0, 0, 0},
         {Act::Press, 1, 160, 247},
     },
     "one launch, by the right button's press at column 160",
     [](const Outcome& o) { return o.tally.launches == 1 && o.state == State::Launching; }},
    // Found with run seed 3, episode 121 (and seed 9, episode 337): the level list's completer
    // matched "difficult" to the item "DIFFICULT" ignoring case and, when the list lost the
    // focus to START, replaced the typed text with the item, so a round meant as NORMAL was
    // played as DIFFICULT. The list now has no completer; typed text stays as typed.
    {"a level typed in lower case plays as NORMAL",
     16367409362823302709ULL,
     {
         {Act::Tab, 1, 0, 0},
         {Act::Text, 5, 0, 0},
         {Act::Click, 0, 90, 248},
     },
     "a round started from the text \"easy\", with 16 platforms",
     [](const Outcome& o) {
         return o.tally.texts == 1 && o.tally.rounds == 1 && o.platformCount == 16;
     }},
    // The lists below were found by running the fuzzer on builds broken on purpose (a check
    // that the fuzzer finds such faults at all); they pin the behaviour those faults broke.
    {"a second press at double-click speed launches",
     6263086002988701282ULL,
     {
         {Act::Click, 0, 50, 253},
         {Act::Key, 0, 0, 0},
         {Act::DoublePress, 0, 51, 254},
     },
     "one launch, by a press that reached the button as a double-click",
     [](const Outcome& o) { return o.tally.doubleClickLaunches == 1; }},
    {"the course builder wipes every mark it read back",
     9470685475543521292ULL,
     {{Act::Key, 0, 0, 0}},
     "a round laid at NORMAL, whose goal mark reaches the mark row's last column",
     [](const Outcome& o) { return o.tally.rounds == 1 && o.platformCount == 16; }},
    {"the jumper is drawn at every blink",
     9470685475543521292ULL,
     {
         {Act::Press, 0, 142, 236},
         {Act::Release, 0, 105, 263},
         {Act::Tick2, 0, 0, 0},
     },
     "a round started and the jumper blinked",
     [](const Outcome& o) { return o.tally.rounds == 1 && o.tally.blinks == 1; }},
    {"a Space release completes a click the mouse began, and the window shows the new round",
     9470685475543521292ULL,
     {
         {Act::DoublePress, 0, 74, 233},
         {Act::KeyUp, 0, 0, 0},
     },
     "a round started by the Space release, with the mouse button still down",
     [](const Outcome& o) { return o.tally.rounds == 1 && o.state == State::Resting; }},
    {"a landing clears the gauge",
     6263086002988701282ULL,
     {
         {Act::Press, 0, 90, 256},    {Act::KeyUp, 0, 0, 0},     {Act::Key, 0, 0, 0},
         {Act::Tick1, 0, 0, 0},       {Act::Tick1, 0, 0, 0},     {Act::Tick1, 0, 0, 0},
         {Act::Tick1, 0, 0, 0},       {Act::Tick1, 0, 0, 0},     {Act::Tick1, 0, 0, 0},
         {Act::Tick1, 0, 0, 0},       {Act::Tick1, 0, 0, 0},     {Act::Tick1, 0, 0, 0},
         {Act::Release, 0, 122, 244}, {Act::Click, 0, 160, 236}, {Act::Tick2, 0, 0, 0},
         {Act::Tick2, 0, 0, 0},       {Act::Tick2, 0, 0, 0},     {Act::Tick2, 0, 0, 0},
         {Act::Tick2, 0, 0, 0},       {Act::Tick2, 0, 0, 0},     {Act::Tick2, 0, 0, 0},
         {Act::Tick2, 0, 0, 0},       {Act::Tick2, 0, 0, 0},
     },
     "a landing after a launch with segments on the gauge",
     [](const Outcome& o) { return o.tally.landingsOnACharge == 1 && o.state == State::Resting; }},
};

TEST(Fuzz, EveryShrunkFailureStaysFixed) {
    quietenPlatform();
    for (const Regression& r : Regressions) {
        SCOPED_TRACE(r.name);
        const Outcome o = replay(r.gameSeed, r.events);
        EXPECT_FALSE(o.failed()) << o.name() << " at event " << o.at << ": "
                                 << (o.violation ? o.violation->detail : "");
        EXPECT_TRUE(r.happened(o))
            << "the case no longer exercises what it was kept for: " << r.exercises << " ("
            << o.tally.rounds << " rounds, " << o.tally.launches << " launches, "
            << o.tally.landings << " landings, ending in " << invariants::named(o.state) << ")";
    }
}

TEST(Fuzz, NoSequenceOfEventsBreaksTheGame) {
    const RunSettings settings;
    installCrashReport();
    quietenPlatform();
    // One episode alone, when asked for, is played whole whatever the event count.
    const long long episodes =
        settings.onlyEpisode >= 0
            ? settings.onlyEpisode + 1
            : (settings.events + settings.episodeLength - 1) / settings.episodeLength;
    Tally total;
    const auto started = std::chrono::steady_clock::now();
    for (long long episode = 0; episode < episodes; ++episode) {
        if (settings.onlyEpisode >= 0 && episode != settings.onlyEpisode)
            continue;
        // Seeds close together must not share episodes, so the run seed is mixed first.
        const std::uint64_t episodeSeed =
            mix(mix(settings.seed) ^ static_cast<std::uint64_t>(episode));
        const std::uint64_t gameSeed = gameSeedOf(episodeSeed);
        const std::size_t length = static_cast<std::size_t>(
            settings.onlyEpisode >= 0
                ? settings.episodeLength
                : std::min(settings.episodeLength,
                           settings.events - episode * settings.episodeLength));
        const std::vector<Event> events = episodeEvents(episodeSeed, length);
        reportCrashesAs(settings.seed, episode);
        const Outcome outcome =
            settings.isolated ? replayIsolated(gameSeed, events, false) : replay(gameSeed, events);
        total.add(outcome.tally);
        if (!outcome.failed())
            continue;

        int replays = 0;
        const std::vector<Event> shortest =
            shrink(gameSeed, events, outcome, settings.isolated, replays);
        const Outcome last = settings.isolated ? replayIsolated(gameSeed, shortest, false)
                                               : replay(gameSeed, shortest);
        ADD_FAILURE() << "run seed " << settings.seed << ", episode " << episode << " (game seed "
                      << gameSeed << "): " << outcome.name() << " at event " << outcome.at << ": "
                      << (outcome.violation ? outcome.violation->detail : "")
                      << "\nShortest list that still fails (" << shortest.size() << " of "
                      << outcome.at + 1 << " events, " << replays << " replays): " << last.name()
                      << " at event " << last.at << ": "
                      << (last.violation ? last.violation->detail : "") << "\n"
                      << "  {\"name\", " << gameSeed << "ULL, {\n"
                      << listing(shortest) << "  }},\n"
                      << "Replay: ZEPA_FUZZ_SEED=" << settings.seed
                      << " ZEPA_FUZZ_EPISODE=" << episode;
        return;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (settings.isolated) { // the tallies stayed in the child processes
        std::printf("fuzz: seed %llu: every episode played in a child process held up (%.1f s)\n",
                    static_cast<unsigned long long>(settings.seed), seconds);
        return;
    }
    std::printf("fuzz: seed %llu, %lld events (%lld skipped as impossible at that moment) in %.1f "
                "s\n"
                "fuzz: %lld rounds, %lld launches (%lld by a double-click), %lld landings, %lld "
                "goals, %lld falls, %lld returns; %lld hides, %lld zooms, %lld level texts\n",
                static_cast<unsigned long long>(settings.seed), total.events, total.skipped,
                seconds, total.rounds, total.launches, total.doubleClickLaunches, total.landings,
                total.goals, total.falls, total.returns, total.hides, total.zooms, total.texts);
    RecordProperty("events", std::to_string(total.events));
    RecordProperty("seed", std::to_string(settings.seed));
    if (settings.onlyEpisode < 0 && settings.events >= scaledCount(DefaultEvents)) {
        // The default run, or its share, must reach every phase of a round, or it proves little.
        EXPECT_GT(total.rounds, scaledCount(100));
        EXPECT_GT(total.landings, scaledCount(10));
        EXPECT_GT(total.goals + total.falls, scaledCount(50));
        EXPECT_GT(total.doubleClickLaunches, 0);
        EXPECT_GT(total.hides, 0);
    }
}

} // namespace
} // namespace zepa
