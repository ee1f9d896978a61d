// Records what the local API hands the application (imports of pasted objects),
// on the main thread.
#pragma once

#include <cstdint>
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

// Keeps each import it is handed, with its place, for the test to create its items
// later, as the application does once the user answered its questions.
class HeldImportDelegate : public RecordingImportDelegate {
public:
    void processImport(std::shared_ptr<AssetImport> import, std::shared_ptr<Section> section,
                       std::shared_ptr<Item> before) override {
        RecordingImportDelegate::processImport(import, section, before);
        held.push_back({std::move(import), std::move(section), std::move(before)});
    }
    // Creates the items of the first held import as the application does, a new
    // asset for every duplicate question; `ended` once it finished or failed, with
    // the failure's message ("" when it finished). Main thread.
    void createFirst() {
        Held& first = held.front();
        first.import->createAll(
            first.section, first.before,
            [](AssetImport&, std::int64_t, const AssetImport::ImportWarning&, AssetImport::Reply reply) {
                reply(AssetImport::ImportErrorResponse::create(), false);
            },
            [this](AssetImport&, const AssetImport::ProgressState& state) {
                if (state.kind == AssetImport::ProgressState::Kind::finished) {
                    ended = true;
                } else if (state.kind == AssetImport::ProgressState::Kind::failed) {
                    ended = true;
                    failure = state.error ? state.error->message : "failed";
                }
            });
    }

    struct Held {
        std::shared_ptr<AssetImport> import;
        std::shared_ptr<Section> section;
        std::shared_ptr<Item> before;
    };
    std::vector<Held> held;
    bool ended = false;
    std::string failure;
};

}  // namespace plimo::test
