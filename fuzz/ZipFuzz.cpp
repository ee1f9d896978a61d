// Feeds archives from outside to the single-entry extraction, both forms, and
// checks that the file form never writes outside its destination.
//
// An input whose first byte is 'B' describes entries (names included, hostile or
// not) that are first built into a well-formed archive, so that the fuzzer reaches
// the name handling without having to discover the zip layout; any other input is
// taken as the archive's raw bytes.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include "Platform/Archive/Zip.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxEntries = 8;

const fs::path& workFolder() {
    static const fs::path folder = [] {
        // Memory-backed when possible: every extraction flushes its file to disk.
        std::error_code error;
        const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "plimo-zipfuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        return fs::path(pattern);
    }();
    return folder;
}

// Reads a length-prefixed field; empty once the input is used up.
std::string takeField(const std::uint8_t*& data, std::size_t& size) {
    if (size == 0) {
        return {};
    }
    const std::size_t length = std::min<std::size_t>(data[0], size - 1);
    std::string field(reinterpret_cast<const char*>(data + 1), length);
    data += length + 1;
    size -= length + 1;
    return field;
}

void buildArchive(const fs::path& path, const std::uint8_t* data, std::size_t size) {
    zipFile archive = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (archive == nullptr) {
        return;
    }
    for (std::size_t count = 0; size > 0 && count < kMaxEntries; ++count) {
        const std::string name = takeField(data, size);
        const std::string contents = takeField(data, size);
        const int method = (count % 2 == 0) ? Z_DEFLATED : 0;
        if (zipOpenNewFileInZip64(archive, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, method,
                                  Z_DEFAULT_COMPRESSION, 0) != ZIP_OK) {
            break;
        }
        zipWriteInFileInZip(archive, contents.data(), static_cast<unsigned>(contents.size()));
        zipCloseFileInZip(archive);
    }
    zipClose(archive, nullptr);
}

// The stored names, as an attacker chose them.
std::vector<std::string> storedNames(const fs::path& path) {
    std::vector<std::string> names;
    unzFile archive = unzOpen64(path.c_str());
    if (archive == nullptr) {
        return names;
    }
    for (int status = unzGoToFirstFile(archive); status == UNZ_OK && names.size() < kMaxEntries;
         status = unzGoToNextFile(archive)) {
        char name[512] = {};
        if (unzGetCurrentFileInfo64(archive, nullptr, name, sizeof name - 1, nullptr, 0, nullptr, 0) == UNZ_OK) {
            names.emplace_back(name);
        }
    }
    unzClose(archive);
    return names;
}

// Everything the calls wrote must sit below `destination`: the work folder holds
// only the archive and "out", and "out" only the destination's own tree.
void checkNothingEscaped(const fs::path& folder, const fs::path& destination) {
    for (const auto& item : fs::directory_iterator(folder)) {
        const std::string name = item.path().filename().string();
        if (name != "input.zip" && name != "out") {
            std::abort();
        }
    }
    for (const auto& item : fs::recursive_directory_iterator(folder / "out")) {
        const fs::path relative = item.path().lexically_relative(destination);
        if (item.path() != destination && (relative.empty() || *relative.begin() == "..")) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& folder = workFolder();
    const fs::path archive = folder / "input.zip";
    const fs::path destination = folder / "out" / "inner";
    std::error_code ignored;
    fs::remove_all(folder / "out", ignored);
    fs::create_directories(destination);

    if (size > 0 && data[0] == 'B') {
        buildArchive(archive, data + 1, size - 1);
    } else {
        std::ofstream(archive, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    for (const std::string& name : storedNames(archive)) {
        for (const bool overwrite : {true, false}) {
            try {
                plimo::Zip::extractZipEntryToFile(name, archive, destination, overwrite, std::nullopt);
            } catch (const plimo::ZipArchiveErrorException&) {
            }
        }
        try {
            const std::vector<std::uint8_t> bytes = plimo::Zip::extractZipEntryToData(name, archive, std::nullopt);
            if (bytes.empty()) {
                std::abort();  // an entry without bytes must fail instead
            }
        } catch (const plimo::ZipArchiveErrorException&) {
        }
    }
    checkNothingEscaped(folder, destination);
    return 0;
}
