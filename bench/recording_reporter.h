// A console reporter that also keeps each benchmark's mean real time per
// iteration (the fastest of its repetitions, which on a busy machine is the
// one least disturbed), so that a benchmark program can print ratios.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace cb::bench {

class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        const double iterations = static_cast<double>(run.iterations);
        Keep(times, run.run_name.function_name, run.real_accumulated_time / iterations * 1e6);
        Keep(cpuTimes, run.run_name.function_name, run.cpu_accumulated_time / iterations * 1e6);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;     // real time, microseconds, by benchmark name
  std::map<std::string, double> cpuTimes;  // CPU time of the benchmark's thread, likewise

 private:
  static void Keep(std::map<std::string, double>& into, const std::string& name, double time) {
    auto [it, added] = into.try_emplace(name, time);
    if (!added && time < it->second) it->second = time;
  }
};

}  // namespace cb::bench
