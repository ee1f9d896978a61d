// Design documents that tests zip themselves: any entry names (hostile ones too),
// entries declaring sizes they do not hold, and a small well-formed document.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sk::test {

struct ArchiveEntry {
    std::string name;
    std::string bytes;
    // When set, the entry is stored raw with these bytes as its deflated data and
    // this declared inflated size (a forged header).
    long long declaredSize = -1;
};

void writeArchive(const std::filesystem::path& file, const std::vector<ArchiveEntry>& entries);

// A well-formed document: one page "P1" with a group "G1" (holding text "T1") and
// a symbol master "S1"; a layer style, a colour, an image entry, an unknown entry
// and unknown keys. `meta` replaces meta.json's version when given.
std::vector<ArchiveEntry> sampleDocumentEntries(int version = 112);

}  // namespace sk::test
