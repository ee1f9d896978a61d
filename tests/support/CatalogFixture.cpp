/*
 * Gives a test its own application-support container by installing a Config named after the test's
 * folder, and puts the earlier Config back before deleting the container. The helpers insert
 * assets into a context without saving it and write their files where the asset's own fileURL
 * points.
 */
#include "tests/support/CatalogFixture.hpp"

#include <gtest/gtest.h>

namespace plimo::test {

CatalogFixture::CatalogFixture() : previous_(Config::currentIfInstalled()) {
    // A test folder called "abc" gives the container "catalog-abc", so tests with different
    // folders do not share files.
    const std::string container = "catalog-" + folder.path().filename().string();
    container_ = Config::applicationSupportURL() / container;
    Config::setup(Config(Config::Service::local(),
                         {.name = "Plimo", .bundleID = "com.plimoapp.Plimo", .version = "1.0", .buildNumber = 1},
                         container));
}

CatalogFixture::~CatalogFixture() {
    if (previous_) {
        Config::setup(*previous_);
    }
    std::error_code ignored;  // a leftover folder is harmless
    std::filesystem::remove_all(container_, ignored);
}

std::shared_ptr<Asset> CatalogFixture::makeAsset(const std::string& id, AssetType type,
                                                 const std::optional<std::string>& fileID, ObjectContext* context) {
    auto asset = (context != nullptr ? *context : main()).insertNewObject<Asset>(Asset::entityName);
    asset->setID(id);
    asset->setScopeID("S1");
    asset->setType(rawValue(type));
    asset->setFileID(fileID);
    return asset;
}

std::filesystem::path CatalogFixture::storeFile(Asset& asset, const std::string& contents) {
    // Without a path the test fails, an empty path is returned and the asset is not marked
    // downloaded.
    const std::optional<std::filesystem::path> path = asset.fileURL();
    if (!path) {
        ADD_FAILURE() << "asset " << asset.id() << " has no file name";
        return {};
    }
    writeFile(*path, contents);
    asset.setIsDownloaded(true);
    return *path;
}

}  // namespace plimo::test
