// A table of named colours, looked up by name, as colour naming searches it.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "PlimoCore/Colors/LAB.hpp"
#include "PlimoCore/Colors/RGBA.hpp"

namespace plimo {

// Immutable value; any thread. Iterates in the order the entries were given, the
// order in which a search breaks ties. Each entry carries its colour's LAB,
// computed once when the table is made, so that a search converts only the colour
// it looks for.
class ColorNameTable {
public:
    struct Entry {
        std::string name;
        RGBA values;
        LAB lab;
    };

    // Requires: the names are unique.
    explicit ColorNameTable(const std::vector<std::pair<std::string, RGBA>>& entries);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // The colour named exactly `name` (case-sensitive), or nullptr.
    const RGBA* find(std::string_view name) const;

    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
    std::map<std::string, std::size_t, std::less<>> indexByName_;
};

}  // namespace plimo
