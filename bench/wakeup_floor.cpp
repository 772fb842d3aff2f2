// Wakes every 30 ms and does nothing else, without Qt: the least CPU that any program keeping the
// game's 30 ms timer can use on the machine it runs on.
//
//   zepa_wakeup_floor [SECONDS]   prints wakeup_floor_cpu_percent=... after SECONDS (default 10)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr auto Tick = 30ms;

std::chrono::nanoseconds processCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

} // namespace

int main(int argc, char* argv[]) {
    // At least a second, so that the figure means something.
    const double seconds = std::max(1.0, argc > 1 ? std::atof(argv[1]) : 10.0);
    // Counted from the first wake-up, so that starting the program is left out.
    auto next = std::chrono::steady_clock::now() + Tick;
    std::this_thread::sleep_until(next);
    const auto cpuStart = processCpuTime();
    const auto wallStart = std::chrono::steady_clock::now();
    const auto end = wallStart + std::chrono::duration<double>(seconds);
    while (next < end) {
        next += Tick;
        std::this_thread::sleep_until(next);
    }
    const double cpu = std::chrono::duration<double>(processCpuTime() - cpuStart).count();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf("wakeup_floor_cpu_percent=%.3f\n", 100.0 * cpu / wall);
    return 0;
}
