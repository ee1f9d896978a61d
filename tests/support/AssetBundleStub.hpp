// An object of the Sketch plug-in as asset creation and replacement see it: a
// stated size and kind, a short archive that it writes (or, when told, fails to
// write after leaving part of it behind) and the digest it reports, and an
// "external_id" meta entry that it applies. Any thread may read it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "PlimoCore/Import/ImportBundle.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"

namespace plimo::test {

class AssetBundleStub : public ImportBundle {
public:
    static constexpr const char* kDigest = "4f1b2c3d4e5f60718293a4b5c6d7e8f901234567";

    explicit AssetBundleStub(std::int64_t size, AssetType type = AssetType::skSymbol) : size_(size), type_(type) {}

    const std::string& externalID() const override { return externalID_; }
    const std::vector<AssetType>& fileCuts() const override { return cuts_; }
    AssetType assetType() const override { return type_; }
    std::int64_t size() const override { return size_; }
    Size dimensions() const override { return {40, 20}; }
    const std::string& name() const override { return name_; }
    void apply(Asset& asset) const override { asset.setMetaValue(externalID_, "external_id"); }
    std::string writeArchive(const std::filesystem::path& target) const override {
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (failWrite) {
            out << archive.substr(0, archive.size() / 2);
            throw std::runtime_error("the archive could not be written");
        }
        out << archive;
        out.close();
        if (!out) {
            throw std::runtime_error("the archive could not be written");
        }
        return kDigest;
    }
    std::optional<Image> previewImage(double) const override { return std::nullopt; }

    std::string archive = "PK-stub-archive-contents";
    bool failWrite = false;

private:
    std::int64_t size_;
    AssetType type_;
    std::string externalID_ = "symbol-7";
    std::string name_ = "Button";
    std::vector<AssetType> cuts_;
};

}  // namespace plimo::test
