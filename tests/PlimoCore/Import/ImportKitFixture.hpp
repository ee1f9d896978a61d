// A KitFixture whose kit is active (so its draft counts for duplicate searches), with
// a folder of source files and a helper that writes a small PNG file there.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ImageFixtures.hpp"
#include "tests/support/KitFixture.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {

class ImportKitFixture : public KitFixture {
protected:
    ImportKitFixture() { kit->setStatus("active"); }

    // The PNG file `name`.png in `sources`, its contents told apart by `width`.
    std::filesystem::path png(const std::string& name, int width) {
        const Bytes bytes = encodedSolid(ImageFileType::png, width, 2);
        writeFile(sources / (name + ".png"), std::string(bytes.begin(), bytes.end()));
        return sources / (name + ".png");
    }
    // The display orders of `items`, in order.
    static std::vector<double> orders(const std::vector<std::shared_ptr<Item>>& items) {
        std::vector<double> values;
        values.reserve(items.size());
        for (const auto& item : items) {
            values.push_back(item->displayOrder());
        }
        return values;
    }

    TempDir sources;
};

}  // namespace plimo::test
