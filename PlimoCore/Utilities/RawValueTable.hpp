// The one table that gives an enumeration's stored texts in both directions, so a
// value and its raw value ("line_height") cannot drift apart between writer and
// reader. A constant; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "Platform/Diagnostics/Fatal.hpp"

namespace plimo {

template <typename Enum, std::size_t N>
class RawValueTable {
public:
    struct Entry {
        Enum value;
        std::string_view rawValue;
    };

    constexpr explicit RawValueTable(std::array<Entry, N> entries) : entries_(entries) {}

    // Requires: `value` is in the table (a value outside it is a programming error).
    std::string_view rawValue(Enum value) const {
        for (const Entry& entry : entries_) {
            if (entry.value == value) {
                return entry.rawValue;
            }
        }
        fatal("Enumeration value missing from its raw value table");
    }

    // The value whose raw value is exactly `rawValue`, or none.
    std::optional<Enum> value(std::string_view rawValue) const {
        for (const Entry& entry : entries_) {
            if (entry.rawValue == rawValue) {
                return entry.value;
            }
        }
        return std::nullopt;
    }

private:
    std::array<Entry, N> entries_;
};

}  // namespace plimo
