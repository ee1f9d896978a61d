// The calling site of a function: std::source_location where the standard library
// provides it, otherwise an equivalent built on the compiler's builtins. Clang 14
// with libstdc++ 12 (the fuzzing build) lacks the standard one.
#pragma once

#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>

namespace plimo {
using SourceLocation = std::source_location;
}  // namespace plimo

#else
#include <cstdint>

namespace plimo {

class SourceLocation {
public:
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            const char* function = __builtin_FUNCTION(),
                                            std::uint_least32_t line = __builtin_LINE()) noexcept {
        SourceLocation location;
        location.file_ = file;
        location.function_ = function;
        location.line_ = line;
        return location;
    }

    constexpr const char* file_name() const noexcept { return file_; }
    constexpr const char* function_name() const noexcept { return function_; }
    constexpr std::uint_least32_t line() const noexcept { return line_; }
    constexpr std::uint_least32_t column() const noexcept { return 0; }

private:
    const char* file_ = "";
    const char* function_ = "";
    std::uint_least32_t line_ = 0;
};

}  // namespace plimo
#endif
