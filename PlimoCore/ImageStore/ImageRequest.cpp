/*
 * Makes thumbnail requests from an asset, copying what later steps need so that the asset is not
 * read again, and hashes requests by the same two fields that equality compares.
 */
#include "PlimoCore/ImageStore/ImageRequest.hpp"

#include <string_view>
#include <utility>

#include "PlimoCore/Models/Catalog/Asset.hpp"

namespace plimo {

ImageRequest ImageRequest::make(std::string identifier, const Asset& asset, Size size, Completion completion) {
    ImageRequest request;
    request.fileKey = asset.fileKey();
    request.assetType = asset.assetType();
    // Uses the fileKey set above, so that assignment has to come first: key "ab12" with extension
    // "png" gives "ab12.png".
    request.filePath = request.fileKey + "." + std::string(asset.contentType().fileExtension());
    request.identifier = std::move(identifier);
    request.rect = Rect{0, 0, size.width, size.height};
    request.completion = std::move(completion);
    request.cover = asset.cover();
    return request;
}

std::size_t ImageRequestHash::operator()(const ImageRequest& request) const {
    // Hashing the identifier alone would put every request of one view family in
    // one bucket.
    const std::size_t first = std::hash<std::string_view>{}(request.identifier);
    const std::size_t second = std::hash<std::string_view>{}(request.fileKey);
    // The shifts and the sum make the order of the two hashes count; a plain XOR would give 0
    // whenever identifier and file key are the same text.
    return first ^ (second + 0x9e3779b97f4a7c15ULL + (first << 6) + (first >> 2));
}

}  // namespace plimo
