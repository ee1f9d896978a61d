// What an import item and asset creation see of an object sent by the Sketch
// plug-in: its identity, what it becomes, its size and preview, and the two things
// done with it when an asset is made (its metadata written onto the asset, its files
// packed into the asset's file).
//
// Implementations are immutable values shared through std::shared_ptr; any thread
// may read them. apply() changes a managed object and runs on its context's queue.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Image/Image.hpp"

#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoCore/Utilities/Geometry.hpp"

namespace plimo {

class Asset;

class ImportBundle {
public:
    virtual ~ImportBundle() = default;

    // The plug-in's identifier of the object (its sync id).
    virtual const std::string& externalID() const = 0;
    // The file cuts the bundle carries.
    virtual const std::vector<AssetType>& fileCuts() const = 0;
    // The kind of asset the bundle becomes.
    virtual AssetType assetType() const = 0;
    // The bundle's size in bytes.
    virtual std::int64_t size() const = 0;
    // The pixel size of the bundle's preview.
    virtual Size dimensions() const = 0;
    // The name for the asset.
    virtual const std::string& name() const = 0;

    // Writes the bundle's identity and metadata onto `asset`. Never fails.
    // Requires: on the queue of `asset`'s context.
    virtual void apply(Asset& asset) const = 0;
    // Writes the bundle's files as one archive at `target` and returns the archive's
    // SHA-1 digest as lower-case hexadecimal text. Throws when the files can no
    // longer be read or the archive cannot be written; `target` is then left as it was.
    virtual std::string writeArchive(const std::filesystem::path& target) const = 0;
    // A preview whose longer side is at most `size` pixels, or none.
    virtual std::optional<Image> previewImage(double size) const = 0;

protected:
    ImportBundle() = default;
    ImportBundle(const ImportBundle&) = default;
    ImportBundle& operator=(const ImportBundle&) = default;
};

}  // namespace plimo
