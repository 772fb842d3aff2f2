// Watches program windows on the X server from outside: time to first paint, lookup and pixels.
//
//   zepa_window_probe startup RUNS PROGRAM-A PROGRAM-B
//       Starts the two programs in turn, RUNS times each, and times each from exec until its
//       window is mapped and until the window shows its settled picture.
//   zepa_window_probe window PID [TIMEOUT-MS]
//       Prints the id of the viewable top-level window that process PID owns.
//   zepa_window_probe look WINDOW
//       Prints what the game window shows: yellow gauge pixels and dark result-label pixels.
//
// Plain xcb and no toolkit, so that the probe costs the measured program next to nothing.
#include <xcb/xcb.h>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::uint32_t RgbMask = 0xFFFFFFU;
constexpr std::uint32_t Yellow = 0xFFFF00U;
// Text is drawn in the system's dark text colours, antialiased: greys this dark or darker.
constexpr std::uint32_t DarkGrey = 0x80U;

// The game's gauge area and its result labels' place, in window pixels.
struct PixelRect {
    int x, y, width, height;
};
constexpr PixelRect GaugeArea{189, 231, 240, 32};
constexpr PixelRect ResultLabel{152, 120, 137, 15};

// How long a program may take to map its window, and to paint it, before the run counts as
// failed; how long a settled window is watched for parts that keep changing (a text cursor).
constexpr milliseconds StartTimeout{10000};
constexpr milliseconds SettleTime{1500};
constexpr milliseconds StabilityWatch{700};
constexpr milliseconds PollInterval{1};
constexpr milliseconds WindowPollInterval{20};
constexpr milliseconds DefaultWindowTimeout{10000};
constexpr milliseconds QuietBetweenRuns{300};
constexpr milliseconds StopTimeout{3000};
constexpr milliseconds StopPoll{10};

template <typename T> struct FreeDeleter {
    void operator()(T* pointer) const { std::free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter<T>>;

double millisecondsBetween(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

class Display {
public:
    Display() {
        int screenNumber = 0;
        connection_ = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection_) != 0) {
            std::fprintf(stderr, "cannot connect to the X server\n");
            std::exit(2);
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&screens);
        root_ = screens.data->root;
        pidAtom_ = atom("_NET_WM_PID");
    }
    ~Display() { xcb_disconnect(connection_); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Asks for MapNotify of every top-level window.
    void watchTopLevels() {
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }

    void discardEvents() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
            std::free(event);
    }

    // Waits for a top-level window of the process to be mapped; 0 when none comes in time.
    xcb_window_t waitForMap(pid_t pid, Clock::time_point deadline) {
        pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                xcb_window_t mapped = 0;
                if ((event->response_type & ~0x80) == XCB_MAP_NOTIFY)
                    mapped = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
                std::free(event);
                if (mapped != 0 && ownerOf(mapped) == pid)
                    return mapped;
            }
            const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || xcb_connection_has_error(connection_) != 0)
                return 0;
            poll(&descriptor, 1, static_cast<int>(left.count()));
        }
    }

    // The viewable top-level window of the process, if it has one yet.
    xcb_window_t findWindow(pid_t pid) {
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
        if (!tree)
            return 0;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        for (int i = 0; i < count; ++i) {
            const Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(
                    connection_, xcb_get_window_attributes(connection_, children[i]), nullptr));
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                ownerOf(children[i]) == pid)
                return children[i];
        }
        return 0;
    }

    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<std::uint32_t> pixels; // 0xRRGGBB
    };

    // What the window shows, or an empty picture when it cannot be read.
    Picture grab(xcb_window_t window, PixelRect area) {
        Picture picture;
        const Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window,
                          static_cast<std::int16_t>(area.x), static_cast<std::int16_t>(area.y),
                          static_cast<std::uint16_t>(area.width),
                          static_cast<std::uint16_t>(area.height), ~0U),
            nullptr));
        const std::size_t count = static_cast<std::size_t>(area.width) * area.height;
        if (!image || static_cast<std::size_t>(xcb_get_image_data_length(image.get())) <
                          count * sizeof(std::uint32_t))
            return picture;
        picture.width = area.width;
        picture.height = area.height;
        picture.pixels.resize(count);
        std::memcpy(picture.pixels.data(), xcb_get_image_data(image.get()),
                    count * sizeof(std::uint32_t));
        for (std::uint32_t& pixel : picture.pixels)
            pixel &= RgbMask;
        return picture;
    }

    PixelRect windowArea(xcb_window_t window) {
        const Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
        if (!geometry)
            return {0, 0, 0, 0};
        return {0, 0, geometry->width, geometry->height};
    }

private:
    xcb_atom_t atom(const char* name) {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr));
        if (!reply)
            return XCB_ATOM_NONE;
        return reply->atom;
    }

    pid_t ownerOf(xcb_window_t window) {
        const Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        if (!property || xcb_get_property_value_length(property.get()) < 4)
            return -1;
        return static_cast<pid_t>(
            *static_cast<std::uint32_t*>(xcb_get_property_value(property.get())));
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
};

// CPU time the process has used so far, all threads together, from the scheduler's own
// nanosecond accounts: unlike wall time, it hardly depends on what else the machine runs.
double cpuMilliseconds(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (folder == nullptr)
        return 0;
    double nanoseconds = 0;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
        double onCpu = 0;
        if (schedstat >> onCpu)
            nanoseconds += onCpu;
    }
    closedir(folder);
    return nanoseconds / 1e6;
}

pid_t spawn(const std::string& program) {
    pid_t pid = -1;
    char* arguments[] = {const_cast<char*>(program.c_str()), nullptr};
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, arguments, environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", program.c_str());
        std::exit(2);
    }
    return pid;
}

void stop(pid_t pid) {
    kill(pid, SIGTERM);
    const auto deadline = Clock::now() + StopTimeout;
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(StopPoll);
    }
}

// One program under test: its settled picture, and the times of its timed runs.
struct Subject {
    std::string program;
    Display::Picture settled;
    std::vector<bool> steady; // pixels that stay put once the window has settled
    std::vector<double> mapMs;
    std::vector<double> paintMs;
    std::vector<double> cpuMs;
    int failures = 0;

    bool showsSettled(const Display::Picture& picture) const {
        if (picture.pixels.size() != settled.pixels.size())
            return false;
        for (std::size_t i = 0; i < picture.pixels.size(); ++i)
            if (steady[i] && picture.pixels[i] != settled.pixels[i])
                return false;
        return true;
    }
};

// Starts the program once, untimed, and keeps what its window shows once settled; this also
// brings its files into the page cache, as for every later run.
bool learnSettledPicture(Display& display, Subject& subject) {
    display.discardEvents();
    const pid_t pid = spawn(subject.program);
    const xcb_window_t window = display.waitForMap(pid, Clock::now() + StartTimeout);
    bool learnt = false;
    if (window != 0) {
        std::this_thread::sleep_for(SettleTime);
        const PixelRect area = display.windowArea(window);
        const Display::Picture first = display.grab(window, area);
        std::this_thread::sleep_for(StabilityWatch);
        subject.settled = display.grab(window, area);
        learnt =
            !subject.settled.pixels.empty() && first.pixels.size() == subject.settled.pixels.size();
        subject.steady.assign(subject.settled.pixels.size(), true);
        std::size_t unsteady = 0;
        for (std::size_t i = 0; learnt && i < first.pixels.size(); ++i)
            if (first.pixels[i] != subject.settled.pixels[i]) {
                subject.steady[i] = false;
                ++unsteady;
            }
        std::printf("settled program=%s size=%dx%d unsteady_px=%zu\n", subject.program.c_str(),
                    area.width, area.height, unsteady);
    }
    stop(pid);
    return learnt;
}

void timedRun(Display& display, Subject& subject) {
    display.discardEvents();
    const auto start = Clock::now();
    const pid_t pid = spawn(subject.program);
    const auto deadline = start + StartTimeout;
    const xcb_window_t window = display.waitForMap(pid, deadline);
    const auto mapped = Clock::now();
    bool painted = false;
    if (window != 0) {
        const PixelRect area{0, 0, subject.settled.width, subject.settled.height};
        while (!(painted = subject.showsSettled(display.grab(window, area))) &&
               Clock::now() < deadline)
            std::this_thread::sleep_for(PollInterval);
    }
    const auto shown = Clock::now();
    const double cpu = cpuMilliseconds(pid);
    stop(pid);
    if (!painted) {
        ++subject.failures;
        std::printf("run program=%s failed\n", subject.program.c_str());
        return;
    }
    subject.mapMs.push_back(millisecondsBetween(start, mapped));
    subject.paintMs.push_back(millisecondsBetween(start, shown));
    subject.cpuMs.push_back(cpu);
    std::printf("run program=%s map_ms=%.1f painted_ms=%.1f cpu_ms=%.1f\n", subject.program.c_str(),
                subject.mapMs.back(), subject.paintMs.back(), cpu);
}

int startup(int runs, const std::string& programA, const std::string& programB) {
    Display display;
    display.watchTopLevels();
    Subject subjects[2];
    subjects[0].program = programA;
    subjects[1].program = programB;
    for (Subject& subject : subjects)
        if (!learnSettledPicture(display, subject)) {
            std::fprintf(stderr, "%s showed no window\n", subject.program.c_str());
            return 1;
        }
    // Alternating, and in A B B A order, so that neither program always goes first.
    for (int run = 0; run < runs; ++run) {
        for (int i = 0; i < 2; ++i) {
            timedRun(display, subjects[run % 2 == 0 ? i : 1 - i]);
            std::this_thread::sleep_for(QuietBetweenRuns);
        }
    }
    for (const Subject& subject : subjects)
        if (subject.paintMs.empty()) {
            std::fprintf(stderr, "%s never showed its picture\n", subject.program.c_str());
            return 1;
        }
    for (const Subject& subject : subjects)
        std::printf("startup program=%s runs=%zu failed=%d map_ms_median=%.1f "
                    "painted_ms_median=%.1f painted_ms_min=%.1f painted_ms_max=%.1f "
                    "cpu_ms_median=%.1f\n",
                    subject.program.c_str(), subject.paintMs.size(), subject.failures,
                    median(subject.mapMs), median(subject.paintMs),
                    *std::min_element(subject.paintMs.begin(), subject.paintMs.end()),
                    *std::max_element(subject.paintMs.begin(), subject.paintMs.end()),
                    median(subject.cpuMs));
    std::printf("startup_ratio=%.3f cpu_ratio=%.3f\n",
                median(subjects[0].paintMs) / median(subjects[1].paintMs),
                median(subjects[0].cpuMs) / median(subjects[1].cpuMs));
    return subjects[0].failures + subjects[1].failures == 0 ? 0 : 1;
}

int findWindow(pid_t pid, milliseconds timeout) {
    Display display;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (const xcb_window_t window = display.findWindow(pid); window != 0) {
            std::printf("%u\n", window);
            return 0;
        }
        if (Clock::now() > deadline)
            return 1;
        std::this_thread::sleep_for(WindowPollInterval);
    }
}

int count(const Display::Picture& picture, bool (*matches)(std::uint32_t)) {
    return static_cast<int>(std::count_if(picture.pixels.begin(), picture.pixels.end(), matches));
}

int look(xcb_window_t window) {
    Display display;
    const Display::Picture gauge = display.grab(window, GaugeArea);
    const Display::Picture label = display.grab(window, ResultLabel);
    if (gauge.pixels.empty() || label.pixels.empty())
        return 1;
    const int yellow = count(gauge, [](std::uint32_t pixel) { return pixel == Yellow; });
    const int text = count(label, [](std::uint32_t pixel) {
        const std::uint32_t red = pixel >> 16, green = (pixel >> 8) & 0xFFU, blue = pixel & 0xFFU;
        return red == green && green == blue && red < DarkGrey;
    });
    std::printf("yellow=%d text=%d\n", yellow, text);
    return 0;
}

int usage() {
    std::fprintf(stderr, "usage: zepa_window_probe startup RUNS PROGRAM-A PROGRAM-B\n"
                         "       zepa_window_probe window PID [TIMEOUT-MS]\n"
                         "       zepa_window_probe look WINDOW\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "startup" && argc == 5)
        return startup(std::max(1, std::atoi(argv[2])), argv[3], argv[4]);
    if (command == "window" && (argc == 3 || argc == 4))
        return findWindow(static_cast<pid_t>(std::atoi(argv[2])),
                          argc == 4 ? milliseconds(std::atoi(argv[3])) : DefaultWindowTimeout);
    if (command == "look" && argc == 3)
        return look(static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 0)));
    return usage();
}
