#pragma once

// Prints each figure beside its reference from the same run: the console table as usual, then one
// line per ratio with its goal. With --benchmark_repetitions the medians are compared.
//
// A benchmark that finds its input other than it names (a map of fewer topics, a view with nothing
// in it) or whose work fails stops with SkipWithError; runBenchmarks() then answers a non-zero exit
// status, so that `make bench` stops on it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace quorvix::bench {

struct Ratio {
    std::string label;
    std::string figure;     // benchmark name, e.g. "BM_ReadMapFirstOpen/50000"
    std::string reference;  // benchmark name of the reference
    double goal = 0;        // the ratio is to stay at or below it; 0 for none
    std::string plus = {};  // a second reference added to the first, or ""
    std::string plus2 = {}; // a third one, or ""
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Ratio> ratios)
        : ConsoleReporter(OO_None), m_ratios(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.error_occurred) {
                m_errors.push_back(run.benchmark_name() + ": " + run.error_message);
                continue;
            }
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

    // A line printed above the ratios: how their times were taken.
    void setNote(std::string note) { m_note = std::move(note); }

    void printRatios() const {
        if (m_ratios.empty())
            return;
        if (!m_note.empty())
            std::printf("\n%s\n", m_note.c_str());
        std::printf("\n%-58s %12s %12s %8s %6s\n", "figure ÷ reference (real time, same run)", "figure",
                    "reference", "ratio", "goal");
        for (const Ratio &ratio : m_ratios) {
            const double figure = timeOf(ratio.figure);
            const double reference = timeOf(ratio.reference) + (ratio.plus.empty() ? 0 : timeOf(ratio.plus)) +
                                     (ratio.plus2.empty() ? 0 : timeOf(ratio.plus2));
            if (figure <= 0 || reference <= 0)
                continue;
            const double value = figure / reference;
            std::printf("%-58s %12.2f %12.2f %7.2fx %5s%s\n", ratio.label.c_str(), figure, reference, value,
                        ratio.goal > 0 ? ("≤" + std::to_string(ratio.goal).substr(0, 4)).c_str() : "",
                        ratio.goal > 0 && value > ratio.goal ? "  (not met)" : "");
        }
    }

    // The benchmarks that reported an error, with their messages.
    const std::vector<std::string> &errors() const { return m_errors; }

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
    std::vector<std::string> m_errors;
    std::string m_note;
};

// Stops the benchmark with an error unless `actual` is what it names; the count is printed with
// the figure as the counter `name`. Answers whether the input is as named.
inline bool expectInput(benchmark::State &state, const char *name, double actual, double expected) {
    state.counters[name] = actual;
    if (actual == expected)
        return true;
    if (state.error_occurred())
        return false;
    const std::string message = std::string("the input is not what the benchmark names: ") + name + "=" +
                                std::to_string(actual) + ", expected " + std::to_string(expected);
    state.SkipWithError(message.c_str());
    return false;
}

// The same for a count that must be at least `least` (topics in a view, rows painted).
inline bool expectAtLeast(benchmark::State &state, const char *name, double actual, double least) {
    state.counters[name] = actual;
    if (actual >= least)
        return true;
    if (state.error_occurred())
        return false;
    const std::string message = std::string("the input is not what the benchmark names: ") + name + "=" +
                                std::to_string(actual) + ", expected at least " + std::to_string(least);
    state.SkipWithError(message.c_str());
    return false;
}

// Runs the benchmarks the command line selects (benchmark::Initialize having read it), prints the
// ratios and answers the program's exit status: 1 when any benchmark reported an error.
inline int runBenchmarks(RatioReporter &reporter) {
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    if (reporter.errors().empty())
        return 0;
    std::fprintf(stderr, "\n%zu benchmark(s) failed:\n", reporter.errors().size());
    for (const std::string &error : reporter.errors())
        std::fprintf(stderr, "  ERROR %s\n", error.c_str());
    return 1;
}

inline int runBenchmarks(std::vector<Ratio> ratios = {}) {
    RatioReporter reporter(std::move(ratios));
    return runBenchmarks(reporter);
}

// The whole program of a benchmark that needs no application object: the command line read
// (unknown flags refused), the benchmarks run, the exit status as runBenchmarks() answers it.
inline int runBenchmarkProgram(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const int status = runBenchmarks();
    benchmark::Shutdown();
    return status;
}

} // namespace quorvix::bench
