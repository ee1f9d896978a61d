// The selected and total counts of one group of the resolution window.
// Intentionally copyable; main thread.
#pragma once

#include <cstdint>
#include <string>

namespace skp {

struct SKPCounter {
    std::uint64_t total = 0;
    std::uint64_t selected = 0;

    std::string description() const { return "Counter: " + std::to_string(selected) + "/" + std::to_string(total); }
};

}  // namespace skp
