/*
 * Builds rows in the main context for tests that need a space, its kits and what the kits hold. A
 * test works from the top down: the space goes into kit(), and the version that version() returns
 * goes into section() and item(), which take their kit id and number from it. Each maker that
 * accepts `values` applies them last, over its defaults. The constructor hooks the session's
 * upload handler and the logger, so that tests can check both afterwards.
 */
#include "tests/support/SpaceKitFixture.hpp"

namespace plimo::test {
namespace {

// Pairs are set by key in list order, through the generic setter and not the typed ones.
void setValues(ManagedObject& object, const SpaceKitFixture::Values& values) {
    for (const auto& [key, value] : values) {
        object.setValue(key, value);
    }
}

}  // namespace

SpaceKitFixture::SpaceKitFixture() {
    // The handler only notes the item's id, so a test sees which uploads were asked for, and in
    // what order.
    session->setUploadHandler([this](Session&, const Item& item) { uploads.push_back(item.id()); });
    Logger::addDestination(logged);
}

// Inserts a new row on each call; a second call with the same id does not look for the first.
std::shared_ptr<Scope> SpaceKitFixture::space(const std::string& id, const std::string& permissions) {
    auto scope = main().insertNewObject<Scope>(Scope::entityName);
    scope->setId(id);
    scope->setUuid(id);
    scope->setName("Space " + id);
    scope->setStatus("active");
    scope->setAccessStatus("active");
    scope->setAccessRole("admin");
    scope->setPermissions(permissions);
    return scope;
}

std::shared_ptr<ScopeKit> SpaceKitFixture::kit(const std::shared_ptr<Scope>& scope, const std::string& kitID,
                                               const std::string& permissions, const Values& values) {
    auto kit = main().insertNewObject<ScopeKit>(ScopeKit::entityName);
    kit->setKitID(kitID);
    kit->setScope(scope);
    kit->setName("Kit " + kitID);
    kit->setStatus("active");
    kit->setAccessStatus("active");
    kit->setAccessRole("admin");
    kit->setPermissions(permissions);
    kit->setUseVersion(0);
    setValues(*kit, values);
    return kit;
}

std::shared_ptr<KitVersion> SpaceKitFixture::version(const std::string& kitID, std::int64_t number,
                                                     const std::string& scopeID, const Values& values) {
    auto version = main().insertNewObject<KitVersion>(KitVersion::entityName);
    version->setKitID(kitID);
    version->setVersionNumber(number);
    // Number 3 gives the identifier "3.0", and 0 gives "0.0".
    version->setVersionIdentifier(number == 0 ? "0.0" : std::to_string(number) + ".0");
    version->setScopeID(scopeID);
    version->setStatus("active");
    setValues(*version, values);
    return version;
}

std::shared_ptr<Section> SpaceKitFixture::section(const std::shared_ptr<KitVersion>& version, const std::string& id,
                                                  double displayOrder, const Values& values) {
    auto section = main().insertNewObject<Section>(Section::entityName);
    section->setID(id);
    // Read back from `version`, which must not be null, so overrides given to version() carry
    // over: for kit "K1" at number 3 the section gets "K1" and 3 as well as the link to the
    // version.
    section->setKitID(version->kitID());
    section->setVersionNumber(version->versionNumber());
    section->setVersion(version);
    section->setDisplayOrder(displayOrder);
    section->setStatus("active");
    setValues(*section, values);
    return section;
}

std::shared_ptr<Item> SpaceKitFixture::item(const std::shared_ptr<KitVersion>& version, const std::string& id,
                                            const Values& values) {
    auto item = main().insertNewObject<Item>(Item::entityName);
    item->setID(id);
    item->setKitID(version->kitID());
    item->setVersionNumber(version->versionNumber());
    item->setVersion(version);
    item->setStatus("active");
    item->setType("asset");
    // Comes after the defaults, so a pair in `values` can replace the type "asset" or the active
    // status.
    setValues(*item, values);
    return item;
}

std::shared_ptr<Account> SpaceKitFixture::account(const std::string& id, const std::string& name) {
    return Account::insertOrUpdate({{"id", id}, {"name", name}}, &main());
}

}  // namespace plimo::test
