// The per-tick, course and paint budgets, checked against the figures the benchmarks measured.
#include "bench/budgets.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace zepa::bench {

namespace {

constexpr double Microsecond = 1e-6;
// Areas are means of whole pixel counts over the same ticks; only rounding may separate them.
constexpr double AreaTolerance = 1e-6;

// A tick comes every 30 ms at most; a microsecond of logic keeps the game idle in between.
constexpr double TickLogicBudget = 1 * Microsecond;
// Laying the course is the one sizeable piece of work in a click.
constexpr double CourseBudget = 50 * Microsecond;

// The four kinds of tick, each measured as the round's logic and as the window's handler. A
// landing comes once a jump and clears the whole gauge, 7,680 pixels; its time is shown against
// the budget but not held to it.
struct TickKind {
    std::string_view name; // benchmark suffix
    std::string_view what; // as the table says it
    bool held;             // to the logic budget
};
constexpr TickKind TickKinds[] = {
    {"GaugeTick", "gauge tick while charging", true},
    {"BlinkTick", "blink tick at rest", true},
    {"FlightTick", "motion tick in flight", true},
    {"LandingTick", "motion tick that lands", false},
};

constexpr std::string_view Levels[] = {"EASY", "NORMAL", "DIFFICULT", "MANIA"};

// Figures shown for information, without a budget of their own.
struct Reported {
    std::string_view benchmark;
    std::string_view what;
};
constexpr Reported ReportedFigures[] = {
    {"StartRound/EASY", "whole start of a round, EASY (logic)"},
    {"StartRound/NORMAL", "whole start of a round, NORMAL (logic)"},
    {"StartRound/DIFFICULT", "whole start of a round, DIFFICULT (logic)"},
    {"StartRound/MANIA", "whole start of a round, MANIA (logic)"},
    {"Form1/StartRound", "START click, window handler, NORMAL"},
    {"ClearSurface/WithLabels", "ClearSurface with the title's labels"},
    {"ClearSurface/Bare", "ClearSurface, no labels"},
    {"Paint/Window/dpr:1", "painting the window, device pixel ratio 1"},
    {"Paint/Window/dpr:2", "painting the window, device pixel ratio 2"},
    {"Paint/SurfaceView/dpr:1", "painting the surface view, ratio 1"},
    {"Paint/SurfaceView/dpr:2", "painting the surface view, ratio 2"},
};

double median(std::vector<double> values) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string microseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f us", seconds / Microsecond);
    return text;
}

std::string pixels(double count) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f px", count);
    return text;
}

void line(std::ostream& out, std::string_view what, const std::string& measured,
          const std::string& budget, std::string_view verdict) {
    char text[256];
    std::snprintf(text, sizeof text, "  %-66.*s %12s   %-26s %.*s\n", static_cast<int>(what.size()),
                  what.data(), measured.c_str(), budget.c_str(), static_cast<int>(verdict.size()),
                  verdict.data());
    out << text;
}

// Google Benchmark 1.8 replaced a run's error_occurred flag by its skipped state (an error is one
// kind of skip); Debian 12 ships 1.7, Debian 13 ships 1.9. Either way such a run has no figures.
template <typename BenchmarkRun> bool measuredNothing(const BenchmarkRun& run) {
    if constexpr (requires { run.error_occurred; })
        return run.error_occurred;
    else
        return run.skipped != decltype(run.skipped){};
}

} // namespace

BudgetReporter::BudgetReporter() : benchmark::ConsoleReporter(OO_None) {}

void BudgetReporter::ReportRuns(const std::vector<Run>& runs) {
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.run_type != Run::RT_Iteration || measuredNothing(run) || run.iterations == 0)
            continue;
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty())
            name += "/" + run.run_name.args;
        // A benchmark timed by hand reports only the part it timed, as wall time; every other
        // one is judged by its CPU time, which another program on the machine hardly moves.
        const bool manual = run.run_name.time_type == "manual_time";
        const double timed = manual ? run.real_accumulated_time : run.cpu_accumulated_time;
        Figures& figures = figures_[name];
        figures.secondsPerIteration.push_back(timed / static_cast<double>(run.iterations));
        for (const auto& [counter, value] : run.counters)
            figures.counters[counter].push_back(value.value);
    }
}

double BudgetReporter::seconds(const std::string& benchmark) const {
    // Benchmarks timed by hand keep the median of their single timings; it stands for them.
    if (const double nanoseconds = counter(benchmark, "median_ns"); nanoseconds >= 0)
        return nanoseconds * 1e-9;
    const auto found = figures_.find(benchmark);
    return found == figures_.end() ? -1 : median(found->second.secondsPerIteration);
}

double BudgetReporter::counter(const std::string& benchmark, const std::string& name) const {
    const auto found = figures_.find(benchmark);
    if (found == figures_.end())
        return -1;
    const auto value = found->second.counters.find(name);
    return value == found->second.counters.end() ? -1 : median(value->second);
}

bool BudgetReporter::printBudgets(std::ostream& out) const {
    bool allMet = true;
    const auto verdict = [&](bool met) {
        allMet = allMet && met;
        return met ? "met" : "MISSED";
    };
    out << "\nBudgets (CPU time per tick or call on this machine; the Form1 handlers and the "
           "START\n"
           "click: median wall time of the handler alone)\n";
    line(out, "figure", "measured", "budget", "");

    for (const TickKind& kind : TickKinds) {
        const std::string logic = "Round/" + std::string(kind.name);
        const std::string window = "Form1/" + std::string(kind.name);
        const std::string what(kind.what);
        if (const double s = seconds(logic); s >= 0 && kind.held)
            line(out, what + ", logic (Round)", microseconds(s),
                 "<= " + microseconds(TickLogicBudget), verdict(s <= TickLogicBudget));
        else if (s >= 0)
            line(out, what + ", logic (Round)", microseconds(s), "reported (clears gauge)", "");
        if (const double s = seconds(window); s >= 0)
            line(out, what + ", handler + repaint request (Form1)", microseconds(s), "reported",
                 "");
        const double filled = counter(logic, "filled_px");
        const double painted = counter(window, "painted_px");
        if (filled >= 0 && painted >= 0)
            line(out, what + ", area repainted per tick", pixels(painted),
                 "<= " + pixels(filled) + " filled", verdict(painted <= filled + AreaTolerance));
    }

    for (const std::string_view level : Levels) {
        const std::string name = "BuildCourse/" + std::string(level);
        if (const double s = seconds(name); s >= 0)
            line(out, "BuildCourse, " + std::string(level), microseconds(s),
                 "<= " + microseconds(CourseBudget), verdict(s <= CourseBudget));
    }

    for (const Reported& figure : ReportedFigures)
        if (const double s = seconds(std::string(figure.benchmark)); s >= 0)
            line(out, figure.what, microseconds(s), "reported", "");

    out << (allMet ? "All budgets met.\n" : "Some budgets MISSED.\n");
    return allMet;
}

} // namespace zepa::bench
