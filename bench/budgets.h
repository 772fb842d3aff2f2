// The budgets the benchmarks are held to, and a reporter that prints each figure beside its budget.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace zepa::bench {

// Prints every run as the console reporter does, keeps the figures, and at the end prints the
// budget table.
class BudgetReporter : public benchmark::ConsoleReporter {
public:
    BudgetReporter();

    void ReportRuns(const std::vector<Run>& runs) override;

    // Prints one line per figure that was measured; true when every budget was met.
    bool printBudgets(std::ostream& out) const;

private:
    struct Figures {
        std::vector<double> secondsPerIteration;
        std::map<std::string, std::vector<double>> counters;
    };

    // The median over repetitions, or a negative number when the figure was not measured.
    double seconds(const std::string& benchmark) const;
    double counter(const std::string& benchmark, const std::string& name) const;

    std::map<std::string, Figures> figures_;
};

} // namespace zepa::bench
