// Reading the support archives that "catalog.archive" leaves on the desktop: which
// there are, their entry names, and the store inside one, unpacked for inspection.
#pragma once

#include <unzip.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Platform/Archive/Zip.hpp"

namespace plimo::test {

// The archives in `folder` (files named "plimo_catalog_..."); none when it is missing.
inline std::vector<std::filesystem::path> archivesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().filename().string().starts_with("plimo_catalog_")) {
            found.push_back(entry.path());
        }
    }
    return found;
}

// The names of the entries of the zip archive at `path`, in order.
inline std::vector<std::string> entryNames(const std::filesystem::path& path) {
    std::vector<std::string> names;
    unzFile zip = unzOpen64(path.c_str());
    if (zip == nullptr) {
        return names;
    }
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        char name[256] = {};
        unzGetCurrentFileInfo64(zip, nullptr, name, sizeof name, nullptr, 0, nullptr, 0);
        names.emplace_back(name);
    }
    unzClose(zip);
    return names;
}

// Unpacks the store "user_<accountID>.sqlite" of `archive` into `folder` and returns
// its path. Throws ZipArchiveErrorException when the archive does not hold it whole.
inline std::filesystem::path unpackStore(const std::filesystem::path& archive, const std::string& accountID,
                                         const std::filesystem::path& folder) {
    const std::string name = "user_" + accountID + ".sqlite";
    Zip::extractZipEntryToFile(name, archive, folder, true, std::nullopt);
    return folder / name;
}

}  // namespace plimo::test
