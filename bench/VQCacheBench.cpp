// Reading a 5 MB entry through VQCache::data() (key check, memory lookup, whole-file
// read into fresh bytes) against the least a read can cost: open, fstat, read()
// into a fresh buffer, close. The ratio of the two is the cache's own overhead.
// PlainReadIntoVector reads into a std::vector as the cache's bytes are, which
// zero-fills it first: the share of the overhead that the value type costs.
// All read the same file, warm in the page cache.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "PlimoCore/Utilities/VQCache.hpp"
#include "bench/support/BenchFolder.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kEntrySize = 5 * 1000 * 1000;
constexpr const char* kKey = "entry.bin";

// A folder holding one 5 MB entry, made once for both benchmarks inside the
// program's temporary folder, which goes when the program ends.
const fs::path& cacheFolder() {
    static const fs::path folder = [] {
        const fs::path path = plimo::bench::benchFolder() / "cache";
        fs::create_directories(path);
        plimo::VQCache cache{path};
        cache.setData(std::vector<std::uint8_t>(kEntrySize, 0x5a), kKey);
        return path;
    }();
    return folder;
}

// Reads the whole file into the buffer that `allocate(size)` gives.
template <typename Allocate>
void readWhole(benchmark::State& state, Allocate allocate) {
    const fs::path path = cacheFolder() / kKey;
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        ::fstat(fd, &info);
        const auto size = static_cast<std::size_t>(info.st_size);
        auto buffer = allocate(size);
        std::uint8_t* const data = &buffer[0];
        std::size_t filled = 0;
        while (filled < size) {
            const ssize_t count = ::read(fd, data + filled, size - filled);
            if (count <= 0) {
                break;
            }
            filled += static_cast<std::size_t>(count);
        }
        ::close(fd);
        benchmark::DoNotOptimize(data);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kEntrySize));
}

void PlainRead(benchmark::State& state) {
    readWhole(state, [](std::size_t size) { return std::make_unique_for_overwrite<std::uint8_t[]>(size); });
}
BENCHMARK(PlainRead);

void PlainReadIntoVector(benchmark::State& state) {
    readWhole(state, [](std::size_t size) { return std::vector<std::uint8_t>(size); });
}
BENCHMARK(PlainReadIntoVector);

void VQCacheData(benchmark::State& state) {
    plimo::VQCache cache(cacheFolder());
    for (auto _ : state) {
        std::optional<plimo::VQCache::Bytes> bytes = cache.data(kKey);
        benchmark::DoNotOptimize(bytes->data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kEntrySize));
}
BENCHMARK(VQCacheData);

}  // namespace
