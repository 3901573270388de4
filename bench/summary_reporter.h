// A console reporter that also keeps each benchmark's real time (single
// runs, or the median of repetitions), so a program can print the ratio of
// ours to the reference library after the runs. Times are kept under the
// run's full name and under its function name.
#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.aggregate_name.empty() || run.aggregate_name == "median") {
        times[run.run_name.str()] = run.GetAdjustedRealTime();
        times[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    ConsoleReporter::ReportRuns(runs);
  }
  // The time of run `ours` over that of `theirs`; 0 when either is missing.
  double Ratio(const std::string& ours, const std::string& theirs) const {
    const auto a = times.find(ours);
    const auto b = times.find(theirs);
    if (a == times.end() || b == times.end() || b->second <= 0) return 0.0;
    return a->second / b->second;
  }
  std::map<std::string, double> times;
};

}  // namespace bench
