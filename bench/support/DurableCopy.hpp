// Bare file copies for benchmarks: a plain copy, and one made durable on its own,
// as a file written outside a batch is (a flushed temporary file renamed into
// place, then the folder flushed). Header-only, for bench/ programs.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include <benchmark/benchmark.h>

#include "bench/support/Measure.hpp"

namespace plimo::bench {

inline void plainCopy(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::copy_file(from, to);
}

// Flushes the file or folder at `path` to disk.
inline void flushPath(const std::filesystem::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        throw std::filesystem::filesystem_error("cannot flush", path, std::error_code(errno, std::generic_category()));
    }
    ::close(fd);
}

// A copy that survives a crash whole or not at all.
inline void durableCopy(const std::filesystem::path& from, const std::filesystem::path& to) {
    const std::filesystem::path temporary = to.parent_path() / ("." + to.filename().string() + ".part");
    std::filesystem::copy_file(from, temporary);
    flushPath(temporary, O_RDONLY);
    std::filesystem::rename(temporary, to);
    flushPath(to.parent_path(), O_RDONLY | O_DIRECTORY);
}

// Runs our side and the bare side with plain and with durable copies in turn, each
// on a fresh store (`freshStore(name)`) over an emptied asset folder (`emptyAssets()`),
// and reports ours against both ("durable_" names the second).
template <typename Fixture, typename Ours, typename Bare>
void compareWithBareCopies(benchmark::State& state, Fixture& fixture, Ours ours, Bare bare) {
    Measurement oursTotal;
    Measurement plainTotal;
    Measurement durableTotal;
    int runs = 0;
    for (auto _ : state) {
        fixture.emptyAssets();
        add(oursTotal, ours(fixture.freshStore("ours.sqlite")));
        fixture.emptyAssets();
        add(plainTotal, bare(fixture.freshStore("bare.sqlite"), plainCopy));
        fixture.emptyAssets();
        add(durableTotal, bare(fixture.freshStore("durable.sqlite"), durableCopy));
        ++runs;
    }
    reportRatios(state, oursTotal, plainTotal, runs);
    reportRatios(state, oursTotal, durableTotal, runs, "durable_");
}

}  // namespace plimo::bench
