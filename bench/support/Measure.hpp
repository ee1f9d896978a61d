// Timing one run of a benchmark's work together with the growth of the process's
// peak resident size, for programs that compare two sides run by run.
#pragma once

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>

#include <benchmark/benchmark.h>

namespace plimo::bench {

// Kilobytes of a field of /proc/self/status ("VmHWM", "VmRSS").
inline long statusKilobytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return 0;
}

struct Measurement {
    double seconds = 0;
    double cpuSeconds = 0;  // of the whole process, every thread
    double peakGrowthMB = 0;
    double pageFaults = 0;  // of the whole process: each costs about as much as copying a page
};

inline double processPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

inline double processCPUSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Runs `work` once: its wall time, the process's CPU time (which a loaded machine
// distorts less), the growth of the peak resident size and the page faults.
inline Measurement measure(const std::function<void()>& work) {
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak restarts at the current size
    const long baseline = statusKilobytes("VmRSS");
    const double faultsStart = processPageFaults();
    const double cpuStart = processCPUSeconds();
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto end = std::chrono::steady_clock::now();
    const double cpuEnd = processCPUSeconds();
    const double faultsEnd = processPageFaults();
    return {std::chrono::duration<double>(end - start).count(), cpuEnd - cpuStart,
            static_cast<double>(statusKilobytes("VmHWM") - baseline) / 1024, faultsEnd - faultsStart};
}

// measure() with the heap's free memory handed back to the system first, so that a
// side comparing its memory with another's does not grow into what the other freed
// and look smaller than it is.
inline Measurement measureFromTrimmedHeap(const std::function<void()>& work) {
    malloc_trim(0);
    return measure(work);
}

// Adds one run to a total: times add up, the peak is the largest.
inline void add(Measurement& total, const Measurement& one) {
    total.seconds += one.seconds;
    total.cpuSeconds += one.cpuSeconds;
    total.peakGrowthMB = std::max(total.peakGrowthMB, one.peakGrowthMB);
    total.pageFaults += one.pageFaults;
}

// Runs one side and then the other, the one going first changing with each run
// (`run` counts them): the second finds the heap and the caches as the first left them.
inline void inTurns(int run, const std::function<void()>& ours, const std::function<void()>& bare) {
    if (run % 2 == 0) {
        ours();
        bare();
    } else {
        bare();
        ours();
    }
}

// The middle value (the mean of the two middle ones for an even count); 0 for none.
inline double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The ratios of ours to the bare side's, run by run: a loaded machine moves their
// median least, and their lowest and highest say how far one run can be trusted.
struct RunRatios {
    std::vector<double> time;
    std::vector<double> cpu;

    void add(const Measurement& ours, const Measurement& bare) {
        time.push_back(bare.seconds > 0 ? ours.seconds / bare.seconds : 0);
        cpu.push_back(bare.cpuSeconds > 0 ? ours.cpuSeconds / bare.cpuSeconds : 0);
    }
};

// Sets the median of the runs' wall and CPU ratios with the lowest and highest of each.
inline void reportSpread(benchmark::State& state, const RunRatios& ratios) {
    const auto spread = [&state](const std::vector<double>& values, const std::string& name) {
        if (values.empty()) {
            return;
        }
        state.counters["median_" + name] = median(values);
        state.counters[name + "_low"] = *std::min_element(values.begin(), values.end());
        state.counters[name + "_high"] = *std::max_element(values.begin(), values.end());
    };
    spread(ratios.time, "time_ratio");
    spread(ratios.cpu, "cpu_ratio");
}

// Sets each side's time per run and the ratios of ours to the bare side's; `prefix`
// names a second bare side compared in the same run.
inline void reportRatios(benchmark::State& state, const Measurement& ours, const Measurement& bare, double runs,
                         const std::string& prefix = "") {
    state.counters["ours_ms"] = ours.seconds / runs * 1000;
    state.counters[prefix + "bare_ms"] = bare.seconds / runs * 1000;
    state.counters[prefix + "time_ratio"] = bare.seconds > 0 ? ours.seconds / bare.seconds : 0;
    state.counters[prefix + "cpu_ratio"] = bare.cpuSeconds > 0 ? ours.cpuSeconds / bare.cpuSeconds : 0;
}

}  // namespace plimo::bench
