/*
 * Answers a request for an asset with the path of a local file. The asset is looked up and checked
 * first, then a preview request returns the path of the cached thumbnail. Otherwise the asked cut
 * is chosen, written to the asset's temporary file and named in the answer. Each step that yields
 * nothing ends the request with its own error.
 */
#include "PlimoCore/LocalAPI/AssetFileFetch.hpp"

#include <filesystem>
#include <optional>

#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/LocalAPI/RoutePath.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoCore/Models/General/FileCutType.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

APIResponse assetNotFound() {
    return APIResponse::error(SyncError::Code::assetNotFound, "Asset not found",
                              "This asset could not be found in Plimo. Make sure you have permission to the Kit you "
                              "are looking for.");
}

APIResponse cutUnavailable() {
    return APIResponse::error(SyncError::Code::assetNotFound, "File cut unavailable",
                              "This file cut could not be created.");
}

// The cut that "type" asks for: its exact name, else the asset type's default.
std::optional<FileCutType> askedCut(const APIRequest& request, const Asset& asset) {
    // A missing "type" gives no cut and so ends in the "File cut unavailable" answer, while a type
    // of unknown text falls through to the default cut.
    const std::optional<std::string> type = request.queryValue("type");
    if (!type) {
        return std::nullopt;
    }
    if (const auto cut = fileCutTypeFromRawValue(*type)) {
        return cut;
    }
    return defaultFileCut(asset.assetType());
}

// Where `cut` of `asset` lies once written to its temporary file; none when it has
// no such place. Throws when writing fails.
std::optional<std::filesystem::path> writeCut(Asset& asset, FileCutType cut) {
    // The place is settled before anything is written, so a cut without one causes no file work.
    std::optional<std::filesystem::path> location = asset.tempFileURL(cut);
    if (location) {
        asset.writeTempFile(cut, *location);
    }
    return location;
}

}  // namespace

APIResponse AssetFileFetch::process(const APIRequest& request, ObjectContext& moc) {
    const std::vector<std::string> parts = pathParts(request.path);
    if (parts.size() != 3) {
        return APIResponse::invalidParams();
    }
    const std::shared_ptr<Asset> asset = Asset::fetch(parts[2], &moc);
    // An asset that is missing, not downloaded or not viewable gets the same answer, so the caller
    // cannot tell these cases apart.
    if (!asset || !asset->isDownloaded() || !asset->isViewable()) {
        return assetNotFound();
    }

    const std::optional<std::string> preview = request.queryValue("preview");
    // Other values, such as "0" or "false", count as no preview and the request goes on in file
    // mode.
    if (preview && (equalsIgnoringCase(*preview, "true") || *preview == "1")) {
        const auto thumbnail = ImageStore::shared().cacheFileURL(*asset);
        if (!thumbnail) {
            return assetNotFound();  // a file key that may not name a file
        }
        return APIResponse::success({{"url", thumbnail->string()}});
    }

    const std::optional<FileCutType> cut = askedCut(request, *asset);
    if (!cut) {
        return cutUnavailable();
    }
    std::optional<std::filesystem::path> file;
    // A failed write becomes an error answer here instead of leaving the route as an exception.
    try {
        file = writeCut(*asset, *cut);
    } catch (const std::exception&) {
        return APIResponse::error(SyncError::Code::unknown, "Error",
                                  "An unknown error occured preparing the sketch data for this asset.");
    }
    if (!file) {
        return cutUnavailable();
    }
    return APIResponse::success({{"url", file->string()}});
}

}  // namespace plimo
