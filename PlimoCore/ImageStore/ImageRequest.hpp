// One ask for an asset's thumbnail: which file, at what size, for which family of
// views, and the completion that receives the image.
//
// Two requests are equal when they name the same family (`identifier`) and file
// (`fileKey`); size, cover flag and completion take no part, so a second ask of a
// view family for a file finds the work already under way for the first. A value:
// the asset is read once, when the request is made, and not kept. Any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "Platform/Image/Image.hpp"

#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoCore/Utilities/Geometry.hpp"

namespace plimo {

class Asset;

struct ImageRequest {
    // Receives the request as it stands at delivery, whether this is its last call
    // (false only for a provisional image of another size), and the image or none.
    using Completion = std::function<void(const ImageRequest& request, bool isFinal, std::optional<Image> image)>;

    // The asset's fileID, else its id: names its thumbnail data and memory entries.
    std::string fileKey;
    AssetType assetType = AssetType::unknown;
    // The file key, "." and the extension of the asset's content type (just the dot
    // when it has none): the name of the original in the store's asset folder.
    std::string filePath;
    // The requester's name for a family of views; names one memory cache.
    std::string identifier;
    Rect rect;  // origin 0, 0; the size wanted, in points
    Completion completion;
    bool cover = false;  // fill a square rather than fit the rect

    // A request for `asset`'s thumbnail at `size` points. Reads the asset on the
    // calling thread (its context's queue).
    static ImageRequest make(std::string identifier, const Asset& asset, Size size, Completion completion);

    bool operator==(const ImageRequest& other) const {
        return identifier == other.identifier && fileKey == other.fileKey;
    }
};

// Hashes the identifier and the file key, the two fields that take part in equality.
struct ImageRequestHash {
    std::size_t operator()(const ImageRequest& request) const;
};

// One image kept in a memory cache of the store: the family it was made for
// (empty for previews), the image, and the size in points it was made at.
struct ImageRep {
    std::string identifier;
    Image image;
    Size size;
};

}  // namespace plimo
