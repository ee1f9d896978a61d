// A CatalogFixture with one kit ready for content: the space "S1", its kit row of
// kit "K1" granting "view,edit_content", and the kit's draft (version 0), all in the
// main context and unsaved; helpers that make more versions, sections, items and
// assets in one line; and a recording of what the test logs at debug level and above.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "tests/support/CatalogFixture.hpp"
#include "tests/support/RecordingDestination.hpp"

namespace plimo::test {

class KitFixture : public CatalogFixture {
protected:
    KitFixture();

    // A space with `id`; a kit row of `kitID` in `space`; a version of `kitID`.
    std::shared_ptr<Scope> makeScope(const std::string& id);
    std::shared_ptr<ScopeKit> makeKit(const std::string& kitID, const std::shared_ptr<Scope>& space,
                                      const std::string& permissions = "view,edit_content");
    std::shared_ptr<KitVersion> makeVersion(const std::string& kitID, std::int64_t number,
                                            const std::string& scopeID = "S1");
    // A section of `version` with `id` (its kit and number from the version).
    std::shared_ptr<Section> makeSection(KitVersion& version, const std::string& id, double displayOrder = 0);
    // An active item of `version` (in `section` when given) of `type`, created `createdAt`
    // seconds after a fixed instant.
    std::shared_ptr<Item> makeItem(KitVersion& version, const std::string& id, ItemType type = ItemType::asset,
                                   const std::shared_ptr<Section>& section = nullptr, double displayOrder = 0,
                                   int createdAt = 0);
    // An asset of `type` named `name`, placed by a new active asset item of `version`.
    std::shared_ptr<Item> placeAsset(KitVersion& version, const std::string& id, const std::string& name,
                                     AssetType type = AssetType::png,
                                     const std::shared_ptr<Section>& section = nullptr);

    // A fixed instant, and `seconds` after it.
    static Date at(double seconds);

    // The messages logged so far, in order; those logged since loggedCount() was `mark`.
    std::vector<std::string> loggedMessages() const { return logged->messages(); }
    std::size_t loggedCount() const { return logged->count(); }
    std::vector<std::string> loggedSince(std::size_t mark) const;

    LoggerReset loggerReset;
    std::shared_ptr<RecordingDestination> logged = std::make_shared<RecordingDestination>(Logger::Level::debug);
    std::shared_ptr<Scope> space;
    std::shared_ptr<ScopeKit> kit;
    std::shared_ptr<KitVersion> draft;
};

}  // namespace plimo::test
