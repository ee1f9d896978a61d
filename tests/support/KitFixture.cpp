/*
 * Fills the main context with linked rows, so that a test spells out only what matters to it.
 * Sections and items hold their version as an object and also its kit id and number, read from the
 * version at the moment of the call. A parent therefore has to be complete before its children are
 * made: version, then section, then item. No helper here looks for an existing row, so a section
 * id given twice inserts two sections.
 */
#include "tests/support/KitFixture.hpp"

#include <algorithm>
#include <chrono>

namespace plimo::test {

KitFixture::KitFixture() {
    // The loggerReset member has emptied the logger before this body runs; a destination added
    // before that reset would be removed by it.
    Logger::addDestination(logged);
    space = makeScope("S1");
    kit = makeKit("K1", space);
    draft = makeVersion("K1", 0);
}

Date KitFixture::at(double seconds) {
    // The fraction is cut to whole microseconds: at(1.5) lies 1'500'000 microseconds after the
    // base, and at(-1) one second before it.
    return dateFromMicroseconds(1'600'000'000'000'000) +
           std::chrono::microseconds(static_cast<std::int64_t>(seconds * 1e6));
}

std::vector<std::string> KitFixture::loggedSince(std::size_t mark) const {
    const auto messages = loggedMessages();
    // A mark beyond the end is clamped, which keeps the range valid: of 3 messages, mark 1 gives
    // the last two and mark 5 gives none.
    return std::vector<std::string>(messages.begin() + static_cast<std::ptrdiff_t>(std::min(mark, messages.size())),
                                    messages.end());
}

std::shared_ptr<Scope> KitFixture::makeScope(const std::string& id) {
    auto scope = main().insertNewObject<Scope>(Scope::entityName);
    scope->setId(id);
    scope->setUuid(id);
    return scope;
}

std::shared_ptr<ScopeKit> KitFixture::makeKit(const std::string& kitID, const std::shared_ptr<Scope>& scope,
                                              const std::string& permissions) {
    auto row = main().insertNewObject<ScopeKit>(ScopeKit::entityName);
    row->setKitID(kitID);
    row->setPermissions(permissions);
    row->setObject("scope", scope);
    return row;
}

std::shared_ptr<KitVersion> KitFixture::makeVersion(const std::string& kitID, std::int64_t number,
                                                    const std::string& scopeID) {
    auto version = main().insertNewObject<KitVersion>(KitVersion::entityName);
    version->setKitID(kitID);
    version->setVersionNumber(number);
    version->setScopeID(scopeID);
    return version;
}

std::shared_ptr<Section> KitFixture::makeSection(KitVersion& version, const std::string& id, double displayOrder) {
    auto section = main().insertNewObject<Section>(Section::entityName);
    section->setID(id);
    section->setKitID(version.kitID());
    section->setVersionNumber(version.versionNumber());
    // shared_from_this() needs a version that a shared_ptr already owns, as makeVersion() returns;
    // for a plain local object it throws std::bad_weak_ptr.
    section->setVersion(std::static_pointer_cast<KitVersion>(version.shared_from_this()));
    section->setDisplayOrder(displayOrder);
    section->setCreatedAt(at(0));
    return section;
}

std::shared_ptr<Item> KitFixture::makeItem(KitVersion& version, const std::string& id, ItemType type,
                                           const std::shared_ptr<Section>& section, double displayOrder,
                                           int createdAt) {
    auto item = main().insertNewObject<Item>(Item::entityName);
    item->setID(id);
    item->setKitID(version.kitID());
    item->setVersionNumber(version.versionNumber());
    item->setVersion(std::static_pointer_cast<KitVersion>(version.shared_from_this()));
    item->setItemType(type);
    item->setDisplayOrder(displayOrder);
    item->setCreatedAt(at(createdAt));
    // The relation and the plain id are set together or not at all, so they cannot disagree.
    if (section) {
        item->setSection(section);
        item->setSectionID(section->id());
    }
    return item;
}

std::shared_ptr<Item> KitFixture::placeAsset(KitVersion& version, const std::string& id, const std::string& name,
                                             AssetType type, const std::shared_ptr<Section>& section) {
    auto asset = makeAsset("asset-" + id, type);
    asset->setName(name);
    auto item = makeItem(version, id, ItemType::asset, section);
    item->setAsset(asset);
    item->setAssetID(asset->id());
    return item;
}

}  // namespace plimo::test
