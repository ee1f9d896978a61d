// A platform error category for an enumeration whose error code is its case number
// and whose message is its case name; InternalError and ConfigError use one each.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <system_error>

namespace plimo {

template <std::size_t N>
class CaseNumberCategory final : public std::error_category {
public:
    CaseNumberCategory(const char* name, const std::array<std::string_view, N>& caseNames)
        : name_(name), caseNames_(caseNames) {}

    const char* name() const noexcept override { return name_; }
    std::string message(int value) const override { return std::string(caseName(value)); }

    // The name of case number `value`; "unknown" for a number outside the enumeration.
    std::string_view caseName(int value) const {
        return value >= 0 && static_cast<std::size_t>(value) < N ? caseNames_[static_cast<std::size_t>(value)]
                                                                 : std::string_view("unknown");
    }

private:
    const char* const name_;
    const std::array<std::string_view, N> caseNames_;
};

}  // namespace plimo
