/*
 * Stores named colours in their given order with a precomputed LAB value, and finds them through a
 * map from name to position.
 */
#include "PlimoCore/Colors/ColorNameTable.hpp"

#include "Platform/Diagnostics/Fatal.hpp"

#include "PlimoCore/Colors/XYZ.hpp"

namespace plimo {

ColorNameTable::ColorNameTable(const std::vector<std::pair<std::string, RGBA>>& entries) {
    entries_.reserve(entries.size());
    for (const auto& [name, values] : entries) {
        // The size before push_back() is the position the new entry will take, so index and vector
        // must grow together.
        if (!indexByName_.emplace(name, entries_.size()).second) {
            fatal("Colour name table given the name twice: " + name);
        }
        entries_.push_back(Entry{name, values, LAB(XYZ(values))});
    }
}

const RGBA* ColorNameTable::find(std::string_view name) const {
    const auto found = indexByName_.find(name);
    return found == indexByName_.end() ? nullptr : &entries_[found->second].values;
}

}  // namespace plimo
