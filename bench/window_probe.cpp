// Times a program's start from outside, on the X server: from exec to its window showing its
// settled picture.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
//
//   zepa_window_probe learn PROGRAM PICTURE-FILE
//       Starts the program, keeps what its window shows once settled (less the pixels that keep
//       changing, such as a text cursor) in PICTURE-FILE, and ends it.
//   zepa_window_probe show PROGRAM PICTURE-FILE
//       Starts the program, waits until its window shows that picture, and ends it: the command
//       that hyperfine times for startup. Exits non-zero when the picture never shows.
//   zepa_window_probe count PROGRAM PICTURE-FILE
//       Starts the program under callgrind, waits until its window shows that picture and a
//       moment longer, ends it and prints the instructions it ran: a count that other programs
//       on the machine do not move. Exits non-zero when the picture never shows or nothing was
//       counted.
//
// Plain xcb and no toolkit, so that the probe costs the measured program next to nothing.
#include "tests/x_display/x_display.h"

#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using zepa::xcb::Display;
using zepa::xcb::Picture;
using zepa::xcb::Rect;

// Marks a pixel of the learnt picture that keeps changing; no 0xRRGGBB pixel has these bits.
constexpr std::uint32_t Unsteady = 0xFF000000U;

// How long a program may take to map its window and paint it; how long a window is left to
// settle before it is learnt, and watched for parts that keep changing.
constexpr milliseconds StartTimeout{10000};
constexpr milliseconds SettleTime{1500};
constexpr milliseconds StabilityWatch{700};
constexpr milliseconds PollInterval{1};
// Under callgrind a program runs many times slower; once settled, it is left a moment for
// the work it defers past its first frame, so that each count takes in the same work.
constexpr milliseconds CountedStartTimeout{60000};
constexpr milliseconds CountedIdleTime{2000};

int fail(const char* what, const std::string& program) {
    std::fprintf(stderr, "zepa_window_probe: %s: %s\n", program.c_str(), what);
    return 1;
}

// The command's first word is looked up in PATH.
pid_t spawn(const std::vector<std::string>& command) {
    std::vector<char*> arguments;
    for (const std::string& word : command)
        arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, arguments[0], nullptr, nullptr, arguments.data(), environ) != 0)
        return -1;
    return pid;
}

// Ended at once and reaped: what a program does on its way out is no part of its startup.
void stop(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

void requireConnection(const Display& display) {
    if (!display.connected()) {
        std::fprintf(stderr, "zepa_window_probe: cannot connect to the X server\n");
        std::exit(2);
    }
}

Rect wholeWindow(const Display& display, xcb_window_t window) {
    const Rect place = display.placeOnScreen(window).value_or(Rect());
    return {0, 0, place.width, place.height};
}

bool save(const std::string& file, const Picture& picture) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&picture.width), sizeof picture.width);
    out.write(reinterpret_cast<const char*>(&picture.height), sizeof picture.height);
    out.write(reinterpret_cast<const char*>(picture.pixels.data()),
              static_cast<std::streamsize>(picture.pixels.size() * sizeof(std::uint32_t)));
    return static_cast<bool>(out);
}

Picture load(const std::string& file) {
    Picture picture;
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(&picture.width), sizeof picture.width);
    in.read(reinterpret_cast<char*>(&picture.height), sizeof picture.height);
    if (!in || picture.width <= 0 || picture.height <= 0)
        return {};
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    in.read(reinterpret_cast<char*>(picture.pixels.data()),
            static_cast<std::streamsize>(picture.pixels.size() * sizeof(std::uint32_t)));
    return in ? picture : Picture{};
}

// How many pixels of the window differ from the learnt picture where that picture holds still;
// -1 when the window has another size.
long differences(const Picture& learnt, const Picture& seen) {
    if (seen.pixels.size() != learnt.pixels.size())
        return -1;
    long differing = 0;
    for (std::size_t i = 0; i < seen.pixels.size(); ++i)
        if (learnt.pixels[i] != Unsteady && learnt.pixels[i] != seen.pixels[i])
            ++differing;
    return differing;
}

// The first start also brings the program's files into the page cache, as for every timed run.
int learn(const std::string& program, const std::string& file) {
    Display display;
    requireConnection(display);
    display.watchTopLevels();
    const pid_t pid = spawn({program});
    if (pid < 0)
        return fail("cannot start", program);
    const xcb_window_t window = display.waitForMap(pid, Clock::now() + StartTimeout);
    Picture settled;
    std::size_t unsteady = 0;
    if (window != 0) {
        std::this_thread::sleep_for(SettleTime);
        const Rect area = wholeWindow(display, window);
        const Picture first = display.grab(window, area);
        std::this_thread::sleep_for(StabilityWatch);
        settled = display.grab(window, area);
        if (first.pixels.size() != settled.pixels.size())
            settled = {};
        for (std::size_t i = 0; i < settled.pixels.size(); ++i)
            if (first.pixels[i] != settled.pixels[i]) {
                settled.pixels[i] = Unsteady;
                ++unsteady;
            }
    }
    stop(pid);
    if (settled.pixels.empty())
        return fail("showed no window", program);
    std::printf("settled program=%s size=%dx%d unsteady_px=%zu\n", program.c_str(), settled.width,
                settled.height, unsteady);
    return save(file, settled) ? 0 : fail("cannot write the picture", file);
}

// Waits until the window of the process shows the learnt picture; how many pixels differed at
// the end, -1 for a window of another size, and no window at all when none was mapped.
struct Sight {
    xcb_window_t window = 0;
    long differing = -1;
    bool settled() const { return window != 0 && differing == 0; }
};

Sight waitForPicture(Display& display, pid_t pid, const Picture& learnt,
                     Clock::time_point deadline) {
    Sight sight;
    sight.window = display.waitForMap(pid, deadline);
    if (sight.window == 0)
        return sight;
    const Rect area{0, 0, learnt.width, learnt.height};
    while ((sight.differing = differences(learnt, display.grab(sight.window, area))) != 0 &&
           Clock::now() < deadline)
        std::this_thread::sleep_for(PollInterval);
    return sight;
}

int unsettled(const std::string& program, const Sight& sight) {
    std::fprintf(stderr, "zepa_window_probe: %s: %s; %ld pixels differed at the end\n",
                 program.c_str(),
                 sight.window == 0 ? "mapped no window" : "never showed its settled picture",
                 sight.differing);
    return 1;
}

int show(const std::string& program, const std::string& file) {
    const Picture learnt = load(file);
    if (learnt.pixels.empty())
        return fail("no learnt picture", file);
    Display display;
    requireConnection(display);
    display.watchTopLevels();
    const auto deadline = Clock::now() + StartTimeout;
    const pid_t pid = spawn({program});
    if (pid < 0)
        return fail("cannot start", program);
    const Sight sight = waitForPicture(display, pid, learnt, deadline);
    stop(pid);
    return sight.settled() ? 0 : unsettled(program, sight);
}

// The instructions callgrind counted, from the totals line of its output; 0 when there is none.
unsigned long long countedInstructions(const std::string& file) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0) {
            std::istringstream words(line.substr(line.find(':') + 1));
            unsigned long long instructions = 0;
            if (words >> instructions)
                return instructions;
        }
    return 0;
}

int count(const std::string& program, const std::string& file) {
    const Picture learnt = load(file);
    if (learnt.pixels.empty())
        return fail("no learnt picture", file);
    Display display;
    requireConnection(display);
    display.watchTopLevels();
    const std::string counts = file + ".callgrind";
    std::remove(counts.c_str());
    // valgrind runs the program in its own process, which is the one whose window is watched.
    const pid_t pid = spawn(
        {"valgrind", "--tool=callgrind", "--quiet", "--callgrind-out-file=" + counts, program});
    if (pid < 0)
        return fail("cannot start valgrind for it", program);
    const Sight sight = waitForPicture(display, pid, learnt, Clock::now() + CountedStartTimeout);
    if (sight.settled())
        std::this_thread::sleep_for(CountedIdleTime);
    // Asked to end rather than killed: callgrind writes its counts on the way out.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (!sight.settled())
        return unsettled(program, sight);
    const unsigned long long instructions = countedInstructions(counts);
    if (instructions == 0)
        return fail("callgrind counted no instructions", program);
    std::printf("%llu\n", instructions);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    // Every look at a window brings half a megabyte from the X server: kept on the heap, the same
    // pages serve every look, rather than fresh ones faulted in during the start being timed.
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "learn" && argc == 4)
        return learn(argv[2], argv[3]);
    if (command == "show" && argc == 4)
        return show(argv[2], argv[3]);
    if (command == "count" && argc == 4)
        return count(argv[2], argv[3]);
    std::fprintf(stderr, "usage: zepa_window_probe learn|show|count PROGRAM PICTURE-FILE\n");
    return 2;
}
