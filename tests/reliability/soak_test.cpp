// A soak: 10,000 complete rounds in one process through the window's real handlers with random
// presses, checking the invariants all along, to show that memory stays flat and nothing leaks.
// Under an emulator it plays the share that ZEPA_RELIABILITY_SCALE asks for.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/invariants.h"
#include "tests/support/round_player.h"
#include "tests/support/run_length.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>

// The sanitizer's count of bytes handed out and not yet freed; GCC ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace zepa {
namespace {

using State = GameStateValue;

constexpr int WarmUpRounds = 100;
constexpr long long FullSoakRounds = 10000;
constexpr long AllowedGrowth = 1024 * 1024;

long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Bytes the program holds on the heap right now; only the sanitizer's allocator can tell.
long heapBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
    return 0;
#endif
}

struct Outcomes {
    long rounds = 0, jumps = 0, landings = 0, goals = 0, falls = 0, byMouse = 0;
};

// Plays whole rounds on one window the way a restless player would: random blinks, random
// charges, a press after a random number of gauge ticks with a random button.
class Soak {
public:
    explicit Soak(std::uint64_t seed)
        : window_(seed, Form1::Clock::Manual), player_(window_), random_(seed) {
        window_.show();
        window_.activateWindow();
        QCoreApplication::processEvents();
        checker_.emplace(window_);
        // Comparing the whole picture with the last one checked is the costly part, so it is
        // done after each click and each flight; the next full check still sees every pixel
        // that changed in between.
        player_.watch = [this](RoundPlayer::Step step) {
            return check(step == RoundPlayer::Step::Click);
        };
    }

    // One round from the title screen back to it; false when an invariant broke.
    bool round() {
        static const char* const levels[] = {"EASY", "NORMAL", "DIFFICULT", "MANIA", "easy", ""};
        window_.levelList()->setEditText(levels[below(6)]);
        if (!check(false))
            return false;
        // Every tenth round goes through real mouse events on the window, the rest through the
        // handlers those events call.
        player_.byMouse = below(10) == 0;
        outcomes_.byMouse += player_.byMouse ? 1 : 0;
        if (!player_.start())
            return missed("START");
        for (int jump = 0; state() != State::Finished; ++jump) {
            if (jump > 200)
                return broke("a round that never ends");
            for (int n = below(4); n > 0; --n)
                if (!player_.motionTick())
                    return false;
            if (!player_.charge(0))
                return missed("the charge");
            for (int n = below(40); n > 0; --n)
                if (!(below(4) == 0 ? player_.motionTick() : player_.gaugeTick()))
                    return false;
            player_.button =
                std::array{Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}[below(3)];
            if (!player_.press() || state() != State::Launching)
                return missed("the launch");
            ++outcomes_.jumps;
            for (int n = below(3); n > 0; --n)
                if (!player_.gaugeTick())
                    return false;
            if (!player_.release() || state() != State::Flying)
                return missed("the release");
            if (!player_.fly([&] { return below(3) != 0 || player_.gaugeTick(); }))
                return missed("the flight");
            if (!check(true))
                return false;
            if (state() == State::Resting)
                ++outcomes_.landings;
        }
        if (window_.surface().isLabelVisible(Label3))
            ++outcomes_.goals;
        else
            ++outcomes_.falls;
        if (!player_.click() || state() != State::Title)
            return missed("RETURN");
        ++outcomes_.rounds;
        QCoreApplication::processEvents();
        return true;
    }

    const Outcomes& outcomes() const { return outcomes_; }
    const std::string& failure() const { return failure_; }

private:
    // Plain modulo rather than a standard distribution, whose numbers differ between standard
    // libraries: a seed must give the same events everywhere.
    int below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
    State state() { return window_.round().GameState; }

    bool check(bool picture) {
        if (auto broken = checker_->check(picture))
            return broke(broken->name + ": " + broken->detail);
        return true;
    }
    // A step the round did not take as it should; an invariant that broke on the way was
    // reported already.
    bool missed(const char* after) {
        if (!failure_.empty())
            return false;
        return broke(invariants::named(state()) + " after " + after +
                     (player_.byMouse ? " by mouse" : ""));
    }
    bool broke(const std::string& what) {
        failure_ = "round " + std::to_string(outcomes_.rounds) + ": " + what;
        return false;
    }

    Form1 window_;
    RoundPlayer player_;
    std::mt19937_64 random_;
    std::optional<invariants::Checker> checker_;
    Outcomes outcomes_;
    std::string failure_;
};

TEST(Soak, TenThousandRoundsKeepMemoryFlat) {
    Soak soak(20261214);
    // The first rounds fill the caches that stay for the whole run: glyphs, pixmaps, the
    // allocator's pools. Growth is measured from there.
    for (int r = 0; r < WarmUpRounds; ++r)
        ASSERT_TRUE(soak.round()) << soak.failure();
    const long residentBefore = residentBytes();
    const long heapBefore = heapBytes();
    // A memory that cannot be read would show no growth at all.
    ASSERT_GT(residentBefore, 0) << "the resident memory could not be read";
    const long long soakRounds = scaledCount(FullSoakRounds);
    for (long long r = 0; r < soakRounds; ++r)
        ASSERT_TRUE(soak.round()) << soak.failure();
    const long residentAfter = residentBytes();
    const long heapAfter = heapBytes();
    ASSERT_GT(residentAfter, 0) << "the resident memory could not be read";

    const Outcomes& o = soak.outcomes();
    std::printf("soak: %ld rounds (%ld through mouse events), %ld jumps, %ld landings, %ld goals, "
                "%ld falls\n"
                "soak: RSS %ld KB before, %ld KB after %lld rounds (%+ld KB)\n",
                o.rounds, o.byMouse, o.jumps, o.landings, o.goals, o.falls, residentBefore / 1024,
                residentAfter / 1024, soakRounds, (residentAfter - residentBefore) / 1024);
    RecordProperty("rss_before_kb", std::to_string(residentBefore / 1024));
    RecordProperty("rss_after_kb", std::to_string(residentAfter / 1024));
    EXPECT_EQ(o.rounds, WarmUpRounds + soakRounds);
    EXPECT_GT(o.landings, 0);
    EXPECT_GT(o.falls, 0);
    EXPECT_GT(o.goals, 0);
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer keeps freed blocks in quarantine to catch late use, so the process's RSS
    // grows with the quarantine whatever the game does; the heap it still holds is what counts.
    std::printf("soak: heap in use %ld KB before, %ld KB after (%+ld KB)\n", heapBefore / 1024,
                heapAfter / 1024, (heapAfter - heapBefore) / 1024);
    ASSERT_GT(heapBefore, 0) << "the sanitizer's heap count could not be read";
    EXPECT_LE(heapAfter - heapBefore, AllowedGrowth);
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "LeakSanitizer found leaks; see above";
#else
    static_cast<void>(heapBefore);
    static_cast<void>(heapAfter);
    EXPECT_LE(residentAfter - residentBefore, AllowedGrowth);
#endif
}

} // namespace
} // namespace zepa
