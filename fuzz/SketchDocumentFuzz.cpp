// Feeds design documents from outside to the stand-in host's document model: an
// input is a document's raw bytes. Opening either refuses it with a reason or
// gives a document whose layers index and save again (or fail with an error).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "SketchHost/Document/SketchDocument.hpp"

namespace {

const std::filesystem::path& sketchFuzzFolder() {
    static const std::filesystem::path folder = [] {
        std::error_code error;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "plimo-sketchfuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        return std::filesystem::path(pattern);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = sketchFuzzFolder() / "input.sketch";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        auto document = sk::SketchDocument::open(file);
        document->selectAll();
        document->removeSelection();
        document->save(sketchFuzzFolder() / "saved.sketch");
        sk::SketchDocument::open(sketchFuzzFolder() / "saved.sketch");
    } catch (const std::runtime_error&) {
        // Refused with a reason (most inputs), or a save that stopped at a damaged
        // entry that opening never inflated: both leave their files as they were.
    }
    return 0;
}
