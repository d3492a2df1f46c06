#pragma once

// Prints each figure beside its reference from the same run: the console table as usual, then one
// line per ratio with its goal. With --benchmark_repetitions the medians are compared.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace quorvix::bench {

struct Ratio {
    std::string label;
    std::string figure;    // benchmark name, e.g. "BM_ReadMapFirstOpen/50000"
    std::string reference; // benchmark name of the reference
    double goal = 0;       // the ratio is to stay at or below it; 0 for none
    std::string plus = {}; // a second reference added to the first, or ""
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Ratio> ratios)
        : ConsoleReporter(OO_None), m_ratios(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median")
                    m_medians[name] = run.GetAdjustedRealTime();
            } else {
                m_times[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        std::printf("\n%-58s %12s %12s %8s %6s\n", "figure ÷ reference (real time, same run)", "figure",
                    "reference", "ratio", "goal");
        for (const Ratio &ratio : m_ratios) {
            const double figure = timeOf(ratio.figure);
            const double reference = timeOf(ratio.reference) + (ratio.plus.empty() ? 0 : timeOf(ratio.plus));
            if (figure <= 0 || reference <= 0)
                continue;
            const double value = figure / reference;
            std::printf("%-58s %12.2f %12.2f %7.2fx %5s%s\n", ratio.label.c_str(), figure, reference, value,
                        ratio.goal > 0 ? ("≤" + std::to_string(ratio.goal).substr(0, 4)).c_str() : "",
                        ratio.goal > 0 && value > ratio.goal ? "  (not met)" : "");
        }
    }

private:
    double timeOf(const std::string &name) const {
        if (const auto it = m_medians.find(name); it != m_medians.end())
            return it->second;
        const auto it = m_times.find(name);
        return it == m_times.end() ? 0 : it->second;
    }

    std::vector<Ratio> m_ratios;
    std::map<std::string, double> m_times;
    std::map<std::string, double> m_medians;
};

} // namespace quorvix::bench
