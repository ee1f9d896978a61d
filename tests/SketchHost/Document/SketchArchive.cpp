/*
 * Turns a list of entries into a zip on disk through minizip, and supplies a small document in
 * that same entry form. Callers can change, append or erase entries of the sample before handing
 * it over for writing. The entry order is kept in the archive, and tests rely on it: the page sits
 * at index 3.
 */
#include "tests/SketchHost/Document/SketchArchive.hpp"

#include <stdexcept>

#include <minizip/zip.h>
#include <zlib.h>

namespace sk::test {

void writeArchive(const std::filesystem::path& file, const std::vector<ArchiveEntry>& entries) {
    zipFile zip = zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) {
        throw std::runtime_error("cannot create " + file.string());
    }
    for (const ArchiveEntry& entry : entries) {
        zip_fileinfo info{};
        // Zero counts as a declared size too; only a negative value, such as the default -1, has
        // minizip compress the bytes itself.
        const bool raw = entry.declaredSize >= 0;
        // Empty entries are stored: a compressor for each of thousands would only cost time.
        const int method = entry.bytes.empty() && !raw ? 0 : Z_DEFLATED;
        if (zipOpenNewFileInZip2_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                    Z_BEST_COMPRESSION, raw ? 1 : 0, 1) != ZIP_OK) {
            throw std::runtime_error("cannot add " + entry.name);
        }
        zipWriteInFileInZip(zip, entry.bytes.data(), static_cast<unsigned>(entry.bytes.size()));
        if (raw) {
            // A raw close takes the inflated size and CRC from the caller instead of computing
            // them. The CRC is recorded as 0, so a reader that inflates the data and verifies it
            // meets a mismatch unless the real checksum happens to be 0.
            zipCloseFileInZipRaw64(zip, static_cast<ZPOS64_T>(entry.declaredSize), 0);
        } else {
            zipCloseFileInZip(zip);
        }
    }
    // Writes the central directory, without which readers cannot find the entries.
    zipClose(zip, nullptr);
}

std::vector<ArchiveEntry> sampleDocumentEntries(int version) {
    const nlohmann::ordered_json page = {
        {"_class", "page"},
        {"do_objectID", "P1"},
        {"name", "Page 1"},
        {"layers",
         {{{"_class", "group"},
           {"do_objectID", "G1"},
           {"name", "Card"},
           {"zUnknownKey", {{"kept", true}}},
           {"layers", {{{"_class", "text"}, {"do_objectID", "T1"}, {"name", "Title"}}}}},
          {{"_class", "symbolMaster"},
           {"do_objectID", "S1"},
           {"name", "Button/Primary"},
           {"layers", nlohmann::json::array()}}}}};
    // Ordered JSON dumps keys as listed here, so a test can check that zzFutureKey still precedes
    // assets after a save. The page reference omits the .json that its archive entry carries.
    const nlohmann::ordered_json document = {
        {"_class", "document"},
        {"do_objectID", "D1"},
        {"zzFutureKey", 7},
        {"assets", {{"colorAssets", {{{"_class", "MSImmutableColorAsset"}, {"name", "Brand"}}}}}},
        {"layerStyles", {{"objects", {{{"_class", "sharedStyle"}, {"do_objectID", "LS1"}, {"name", "Shadow"}}}}}},
        {"layerTextStyles", {{"objects", nlohmann::json::array()}}},
        {"pages", {{{"_class", "MSJSONFileReference"}, {"_ref_class", "MSImmutablePage"}, {"_ref", "pages/P1"}}}}};
    const nlohmann::ordered_json user = {{"document", {{"com.plimoapp.kitid", "K-legacy"}}}};
    return {{"document.json", document.dump()},
            {"meta.json", nlohmann::ordered_json{{"version", version}}.dump()},
            {"user.json", user.dump()},
            {"pages/P1.json", page.dump()},
            {"images/photo.png", std::string("\x89PNG not really an image", 24)},
            {"previews/preview.png", "preview"},
            {"unknown/extra.bin", std::string(3000, 'x')}};
}

}  // namespace sk::test
