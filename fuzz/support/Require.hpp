// The check that fuzz targets state their invariants with. A broken invariant is a
// finding: the program prints what broke and stops, which the fuzzer records as a
// crash together with the input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace plimo::fuzz {

inline void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken invariant: %s\n", what);
        std::abort();
    }
}

}  // namespace plimo::fuzz
