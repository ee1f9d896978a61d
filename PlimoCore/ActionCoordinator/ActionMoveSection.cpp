/*
 * Moves a section by making a duplicate in the destination, shifting the active items into it and
 * then deleting the old one. Rights on both versions are checked before anything changes or is
 * tracked.
 */
#include "PlimoCore/ActionCoordinator/ActionMoveSection.hpp"

#include <utility>

#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Session/Metrics.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo {

ActionMoveSection::ActionMoveSection(std::shared_ptr<Section> section, std::shared_ptr<KitVersion> destination)
    : section_(std::move(section)), destination_(std::move(destination)) {}

bool ActionMoveSection::execute() {
    // The move changes two kits' shared content, so it needs the rights that every
    // other edit of content checks.
    const std::shared_ptr<KitVersion> origin = section_->version();
    // A section without a version counts as denied, since there is no kit content to check rights
    // on.
    if (!origin || !origin->canEditContent() || !destination_->canEditContent()) {
        throw SyncErrorException(SyncError::Code::permissionDenied);
    }
    Metrics::track("Moved Section");
    newSection_ = section_->duplicate(*destination_);
    if (newSection_) {
        AssetImport import;
        import.addItems(section_->activeItems());
        import.moveItems(*newSection_, nullptr);
        // Comes last because the items to move are read from this section.
        section_->deletePermanently();
    }
    Session::pushCurrent();
    return false;
}

}  // namespace plimo
