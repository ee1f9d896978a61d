/*
 * Turns internal error codes into text, through a std::error_category and through a plain name
 * lookup, both reading one table by the code's numeric value.
 */
#include "PlimoCore/Session/InternalError.hpp"

#include <array>
#include <string>

namespace plimo {
namespace {

// Order matters, as the code is the index: 3 gives "unsupportedFileTypeSketch", 8 gives
// "fileTooBig". A new name belongs at the end, in step with the enum.
constexpr std::array<std::string_view, 10> kNames = {
    "unknown",         "invalidFile",       "localAssetFileRemoved", "unsupportedFileTypeSketch",
    "unsupportedFileTypeAI", "unsupportedFileTypePSD", "resourceImmutable", "fileWriteError",
    "fileTooBig",      "invalidAssetDimensions",
};

class InternalErrorCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "plimo.InternalError"; }
    std::string message(int value) const override {
        // Codes outside the table keep their number in the text: 10 gives "unknown internal error
        // 10".
        if (value < 0 || static_cast<std::size_t>(value) >= kNames.size()) {
            return "unknown internal error " + std::to_string(value);
        }
        return std::string(kNames[static_cast<std::size_t>(value)]);
    }
};

}  // namespace

std::string_view caseName(InternalError error) {
    const auto index = static_cast<std::size_t>(error);
    return index < kNames.size() ? kNames[index] : "unknown";
}

const std::error_category& internalErrorCategory() {
    // Built on first use and shared, since error codes compare their categories by address.
    static const InternalErrorCategory category;
    return category;
}

}  // namespace plimo
