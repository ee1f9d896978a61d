/*
 * Narrows the draft item list to active assets without a section and adds deletion to the shared
 * menu commands. The base builds and shows the list from listedItems; this class supplies the
 * texts, the predicate and the delete handling.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitOrphansController.hpp"

#include <system_error>

#include "PlimoCore/ActionCoordinator/ActionCoordinator.hpp"
#include "PlimoCore/ActionCoordinator/ActionDeleteItems.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoApp/Misc/ItemSelection.hpp"

namespace plimo::app {

KitOrphansController::KitOrphansController(QWidget* parent)
    : KitDraftItemsPage(parent, QStringLiteral("recoveredHint"),
                        QStringLiteral("Drag items into sections to organize them"), emptyMessage()) {
    setObjectName(QStringLiteral("kitOrphans"));
    setTitle(QStringLiteral("Recovered Assets"));
    contentTitleView()->setHorizontalInsets(kSectionInsets.left(), kSectionInsets.right());
}

KitOrphansController::~KitOrphansController() = default;

// Static because the constructor passes its result to the base class before this object's own part
// exists.
KitMessage KitOrphansController::emptyMessage() {
    // Not the Trash's picture: these assets were kept, not thrown away.
    return {QStringLiteral("empty_recovered"), QStringLiteral("This Kit has no recovered items."), QString(),
            std::nullopt, std::nullopt};
}

// All four conditions must hold, so headings, notes and items with another status are left out
// even when they have no section.
Predicate KitOrphansController::listedItems(const KitVersion& draft) const {
    return equal("version", draft.objectID()) && isNil("sectionID") && equal("status", Value(std::string("active"))) &&
           equal("type", Value(std::string("asset")));
}

// Common commands are settled first; of the rest, only delete can be enabled, and it needs both a
// selection and the right to edit content.
bool KitOrphansController::validateMenuAction(MenuAction action, MenuItem& item) {
    if (const std::optional<bool> common = validateCommonAction(action, item)) {
        return *common;
    }
    return action == MenuAction::delete_ && !itemSelection().isEmpty() && canEditContent();
}

void KitOrphansController::performMenuAction(MenuAction action, MenuItem&) {
    if (performCommonAction(action) || action != MenuAction::delete_) {
        return;
    }
    // Checked again here because this method does not call validateMenuAction, and the selection
    // or the permission may have changed since.
    if (itemSelection().isEmpty() || !canEditContent()) {
        return;
    }
    // A std::system_error from building or running the action ends here as a debug log line and
    // does not reach the caller.
    try {
        ActionCoordinator::shared().run(std::shared_ptr<Action>(makeDeleteItemsAction(itemSelection())));
    } catch (const std::system_error& error) {
        log::debug(std::string("Recovered items: nothing to delete: ") + error.what());
    }
}

}  // namespace plimo::app
