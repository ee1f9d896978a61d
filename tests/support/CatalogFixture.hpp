// A SessionFixture with a configuration of its own, whose content directory (and so
// the asset directory) lies in a folder that only this test uses, with helpers that
// make assets and their stored files in one line. The earlier configuration comes
// back when the test ends.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "tests/support/SessionFixture.hpp"

namespace plimo::test {

class CatalogFixture : public SessionFixture {
protected:
    CatalogFixture();
    ~CatalogFixture() override;

    // A new asset in `context` (the main context by default) of `type`, with `id`,
    // scope "S1" and `fileID` when given.
    std::shared_ptr<Asset> makeAsset(const std::string& id, AssetType type,
                                     const std::optional<std::string>& fileID = std::nullopt,
                                     ObjectContext* context = nullptr);
    // Writes `contents` as the stored file of `asset` (at its fileURL) and marks it
    // downloaded. Returns the path.
    std::filesystem::path storeFile(Asset& asset, const std::string& contents = "file contents");

    std::filesystem::path assetDirectory() const { return Config::current()->assetDirectory(); }

private:
    std::filesystem::path container_;
    std::shared_ptr<const Config> previous_;
};

}  // namespace plimo::test
