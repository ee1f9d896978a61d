// An object sent by the Sketch plug-in (a symbol, layer, layer style or text style),
// read from its JSON description and its folder of four files: "archive.json",
// "preview.png", "filecut-svg.svg" and "filecut-pdf.pdf". Reading checks the
// object's identity, that the folder is a real folder of the user's holding its four
// regular files (never links), that they are together smaller than the size limit,
// and that the preview is an image; the folder's files are read only through the
// descriptors that were checked.
//
// An immutable value, shared as std::shared_ptr<const SKImportBundle>; any thread.
// Reading and writeArchive() block on the disk.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "PlimoCore/Import/ImportBundle.hpp"

namespace plimo {

// A private folder (mode 0700) of the application's own that bundles copied into it
// (SKImportBundle::copiedInto) read from; it goes, with all it holds, when the last
// of them goes. Any thread.
class BundleStaging {
public:
    // Makes a new folder "pasted-XXXXXX" in `parent`, making `parent` first. Throws
    // std::system_error when it cannot.
    static std::shared_ptr<const BundleStaging> make(const std::filesystem::path& parent);
    ~BundleStaging();
    BundleStaging(const BundleStaging&) = delete;
    BundleStaging& operator=(const BundleStaging&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    explicit BundleStaging(std::filesystem::path path) : path_(std::move(path)) {}
    const std::filesystem::path path_;
};

class SKImportBundle : public ImportBundle {
public:
    // The folder's files, in archive order.
    static constexpr std::array<const char*, 4> kFileNames = {"archive.json", "preview.png", "filecut-svg.svg",
                                                              "filecut-pdf.pdf"};

    // Reads the object `data` and its folder. Refusals, checked in this order and
    // logged: "type" not a string naming an asset type, "sync_id", "hash" not strings,
    // "hashing_version" neither a string nor a number: InternalError::invalidFile
    // (as std::system_error); "bundle_url" missing or not an absolute path or
    // "file://" URL: SyncErrorException(invalidParams); a file of the folder missing,
    // a link, or no regular file, or the folder no real folder of this user:
    // invalidFile; the four files together 20,971,520 bytes or more:
    // SyncErrorException(fileTooBig); a preview that is no image or has a side of
    // 0: SyncErrorException(invalidFile).
    explicit SKImportBundle(const nlohmann::json& data);

    // This bundle with its four files copied (read through checked descriptors, as
    // reading does) into the new folder `name` of `staging`, which the copy keeps
    // alive: whoever made the original folder may remove it at once. Throws as
    // reading does, or std::system_error when the copy cannot be written (a full
    // disk); what was copied then goes with `staging`.
    std::shared_ptr<const SKImportBundle> copiedInto(const std::shared_ptr<const BundleStaging>& staging,
                                                     const std::string& name) const;

    // The four files of `folder`, in archive order, after checking them as reading
    // does; throws invalidFile (logged "Bundle file not found at path") otherwise.
    static std::array<std::filesystem::path, 4> verifyFilesExist(const std::filesystem::path& folder);

    const std::string& externalID() const override { return externalID_; }
    const std::vector<AssetType>& fileCuts() const override { return fileCuts_; }
    AssetType assetType() const override { return assetType_; }
    // The size of "archive.json".
    std::int64_t size() const override { return size_; }
    // The pixel size of "preview.png", both sides above 0.
    Size dimensions() const override { return dimensions_; }
    // The last "/" piece of the object's "name".
    const std::string& name() const override { return name_; }

    // Writes "external_id", "external_hash", "sketch_format_version",
    // "sketch_nested_symbols", "sketch_nested_styles", "sketch_style_attributes"
    // (the list entries and the attributes removed when empty or absent), applies
    // the path name, then "embedded_cuts" = "SVG,PDF".
    void apply(Asset& asset) const override;
    // Packs the folder's four files (checked again, read through their descriptors)
    // at the archive's root, in kFileNames order, at zlib's default level, into a
    // temporary file beside `target` that then replaces it. Throws std::system_error
    // (InternalError) or ZipArchiveErrorException; `target` is then untouched.
    std::string writeArchive(const std::filesystem::path& target) const override;
    std::optional<Image> previewImage(double size) const override;

    const std::string& sketchHash() const { return sketchHash_; }
    const std::optional<std::string>& pathName() const { return pathName_; }
    const std::optional<nlohmann::json::object_t>& styleAttributes() const { return styleAttributes_; }
    const std::vector<std::string>& nestedSymbols() const { return nestedSymbols_; }
    const std::vector<std::string>& nestedStyles() const { return nestedStyles_; }
    const std::string& sketchFileVersion() const { return sketchFileVersion_; }
    const std::filesystem::path& sourceBundleURL() const { return sourceBundleURL_; }

    // "Sketch Bundle <externalID>)".
    std::string description() const;

private:
    std::string name_;
    AssetType assetType_ = AssetType::unknown;
    std::string externalID_;
    std::string sketchHash_;
    std::optional<std::string> pathName_;
    std::optional<nlohmann::json::object_t> styleAttributes_;
    std::vector<std::string> nestedSymbols_;
    std::vector<std::string> nestedStyles_;
    std::vector<AssetType> fileCuts_;
    Size dimensions_;
    std::string sketchFileVersion_;
    std::int64_t size_ = 0;
    std::filesystem::path sourceBundleURL_;
    std::shared_ptr<const BundleStaging> staging_;  // holds sourceBundleURL_ for a copy
};

// Reads one object of the plug-in's request; refuses as SKImportBundle does.
std::shared_ptr<const SKImportBundle> makeImportBundle(const nlohmann::json& data);

}  // namespace plimo
