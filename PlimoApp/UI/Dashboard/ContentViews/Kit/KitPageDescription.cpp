/*
 * Builds the history entries of a kit's pages, with one factory for each sort of page, and decides
 * which entries may be kept. Each factory works out the version that goes with its page and hands
 * kit, version and section to the one private constructor. The version can be null: for a kit
 * overview, for a section page made without a section, and for a draft page made without a kit.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitPageDescription.hpp"

#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"

namespace plimo::app {

KitPageDescription::KitPageDescription(ReuseIdentifier reuse, std::shared_ptr<ScopeKit> kit,
                                       std::shared_ptr<KitVersion> version, std::shared_ptr<Section> section)
    : PageDescription(std::move(reuse)),
      kit_(std::move(kit)),
      version_(std::move(version)),
      section_(std::move(section)) {}

std::shared_ptr<KitPageDescription> KitPageDescription::section(std::shared_ptr<ScopeKit> kit,
                                                                const std::shared_ptr<Section>& section) {
    std::shared_ptr<KitVersion> version = section ? section->version() : nullptr;
    // The constructor is private, so std::make_shared could not reach it; the factories wrap a
    // plain new instead.
    return std::shared_ptr<KitPageDescription>(
        new KitPageDescription(kKitSection, std::move(kit), std::move(version), section));
}

std::shared_ptr<KitPageDescription> KitPageDescription::search(std::shared_ptr<ScopeKit> kit,
                                                               std::shared_ptr<KitVersion> version,
                                                               const std::optional<std::string>& query) {
    std::shared_ptr<KitPageDescription> made(
        new KitPageDescription(kKitSearch, std::move(kit), std::move(version), nullptr));
    // An absent query is stored as an empty text, so the key holds a string either way and
    // KitSearchController::restoreState() runs its search.
    made->setValue(QVariant(toQString(query.value_or(std::string()))), kQueryKey);
    return made;
}

std::shared_ptr<KitPageDescription> KitPageDescription::draftPage(std::shared_ptr<ScopeKit> kit,
                                                                  ReuseIdentifier reuse) {
    // The draft is read in a statement of its own because the next one moves `kit` away.
    std::shared_ptr<KitVersion> draft = kit ? kit->draft() : nullptr;
    return std::shared_ptr<KitPageDescription>(
        new KitPageDescription(std::move(reuse), std::move(kit), std::move(draft), nullptr));
}

std::shared_ptr<KitPageDescription> KitPageDescription::versionOverview(std::shared_ptr<ScopeKit> kit,
                                                                        std::shared_ptr<KitVersion> version) {
    return std::shared_ptr<KitPageDescription>(
        new KitPageDescription(kKitVersionOverview, std::move(kit), std::move(version), nullptr));
}

std::shared_ptr<KitPageDescription> KitPageDescription::kitOverviewOf(std::shared_ptr<ScopeKit> kit) {
    return std::shared_ptr<KitPageDescription>(new KitPageDescription(kKitOverview, std::move(kit), nullptr, nullptr));
}

bool KitPageDescription::isRestorable() const {
    if (reuseIdentifier() == kKitOverview || reuseIdentifier() == kKitVersionOverview) {
        return false;
    }
    // A page without a section, such as a search, stays restorable.
    return !section_ || section_->trashStatus() != TrashStatus::deleted;
}

}  // namespace plimo::app
