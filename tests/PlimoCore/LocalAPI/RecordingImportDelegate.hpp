// Records what the local API hands the application (imports of pasted objects),
// on the main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/LocalAPI/LocalAPI.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"

namespace plimo::test {

class RecordingImportDelegate : public LocalAPIDelegate {
public:
    void processImport(std::shared_ptr<AssetImport> import, std::shared_ptr<Section> section,
                       std::shared_ptr<Item> before) override {
        imports.push_back(std::move(import));
        sections.push_back(section ? section->id() : "");
        befores.push_back(before ? before->id() : "");
    }
    std::vector<std::shared_ptr<AssetImport>> imports;
    std::vector<std::string> sections;
    std::vector<std::string> befores;
};

}  // namespace plimo::test
