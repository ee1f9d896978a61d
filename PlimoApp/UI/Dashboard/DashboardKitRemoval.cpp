// The dashboard's two ways of taking a kit out of a space: deleting a kit of the
// space, and removing a kit obtained from the kit store.
#include <QPointer>
#include <exception>
#include <memory>
#include <optional>

#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/StyledText.hpp"
#include "PlimoApp/Misc/PMMenuItem.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/LoadingOverlay.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"

namespace plimo::app {

namespace {

// A kit that is still in its context and not deleted, so an action on it means
// something.
bool removalKitIsLive(const ScopeKit& kit) { return kit.isValid() && kit.status() != "deleted"; }

}  // namespace

namespace {

// Gives null for a sender that is no PMMenuItem or a menu item without a kit. Both menu actions
// pass that null on, and it ends there without an alert.
std::shared_ptr<ScopeKit> removalKitOf(QObject* sender) {
    const auto* item = qobject_cast<PMMenuItem*>(sender);
    return item != nullptr ? item->objectAs<ScopeKit>() : nullptr;
}

}  // namespace

void DashboardController::menuAction_deleteKit(QObject* sender) { menuActionDeleteKit(removalKitOf(sender)); }

void DashboardController::menuAction_removePurchase(QObject* sender) { menuActionRemovePurchase(removalKitOf(sender)); }

// The cast gives null for a null object as well as for one of another class, so neither reaches
// the confirmation.
void DashboardController::menuActionDeleteKit(const std::shared_ptr<ManagedObject>& object) {
    if (auto kit = std::dynamic_pointer_cast<ScopeKit>(object)) {
        confirmDeleteKit(kit);
    }
}

// Checks the kit twice: here, so that no alert opens for a kit that cannot be deleted, and again
// in the click handler, just before deleteKit runs.
void DashboardController::confirmDeleteKit(const std::shared_ptr<ScopeKit>& kit) {
    if (!kit || !removalKitIsLive(*kit) || !kit->can(KitPermission::delete_)) {
        return;
    }
    auto* alert = new AlertController(QStringLiteral("Are you sure you want to delete this Kit?"),
                                      StyledText("All content in the Kit will be deleted. This cannot be undone"),
                                      std::nullopt, QStringLiteral("Cancel"));
    alert->setObjectName(QStringLiteral("deleteKitAlert"));
    // The handler holds the kit weakly, so an open alert does not keep alive a kit that everything
    // else has let go of.
    const std::weak_ptr<ScopeKit> weak = kit;
    alert->addAction(QStringLiteral("Delete Kit"), AlertAction::Style::defaultStyle,
                     [self = QPointer<DashboardController>(this), weak](AlertAction&, bool) {
                         // Locking once gives the handler its own hold on the kit, so the object
                         // checked here is still there for the deletion that follows.
                         const std::shared_ptr<ScopeKit> chosen = weak.lock();
                         // The alert may have stood open through a sync that deleted
                         // the kit or took the right away: the click decides on now.
                         if (!self || !chosen || !removalKitIsLive(*chosen) || !chosen->can(KitPermission::delete_)) {
                             return;
                         }
                         self->deleteKit(chosen);
                     });
    alert->present(this);
}

// Deletes first, then pushes, then leaves the kit's page. The order matters: the push should carry
// the deletion, and a failed deletion must neither be pushed nor move the user away.
void DashboardController::deleteKit(const std::shared_ptr<ScopeKit>& kit) {
    if (!kit) {
        return;
    }
    try {
        kit->deleteKit();
    } catch (const std::exception& error) {
        // A failure is only logged. Returning here skips both the push and the navigation, so the
        // page on show stays as it was.
        log::error("Error deleting kit [" + std::string(error.what()) + "]");
        return;
    }
    // Without a session there is nothing to push to, but the page change below still takes place.
    if (const std::shared_ptr<Session> held = session()) {
        held->push();
    }
    // Only the page of this same kit object is left, since the comparison is by pointer. If the
    // user is on the home page, a search or another kit, the cast or the comparison fails and they
    // stay there.
    auto* shown = qobject_cast<KitController*>(pageController_->currentPage());
    if (shown != nullptr && shown->kit() == kit) {
        navigate(NavPoint::home(kit->scope(), HomeNavPoint::allKits()));
    }
}

// Shows the alert for any ScopeKit; whether the kit is still live is decided when the button is
// clicked.
void DashboardController::menuActionRemovePurchase(const std::shared_ptr<ManagedObject>& object) {
    auto kit = std::dynamic_pointer_cast<ScopeKit>(object);
    if (!kit) {
        return;
    }
    auto* alert = new AlertController(
        QStringLiteral("Are you sure you want to remove this Kit?"),
        StyledText("This kit will be removed for everyone in this Space. The kit can be added again from the "
                   "Plimo Store."),
        std::nullopt, QStringLiteral("Cancel"));
    alert->setObjectName(QStringLiteral("removePurchaseAlert"));
    const std::weak_ptr<ScopeKit> weak = kit;
    alert->addAction(QStringLiteral("Remove Kit"), AlertAction::Style::defaultStyle,
                     [self = QPointer<DashboardController>(this), weak](AlertAction&, bool) {
                         const std::shared_ptr<ScopeKit> chosen = weak.lock();
                         // All three are tested at the click: the dashboard may be gone, the kit
                         // may have been released, or it may have been deleted while the alert
                         // stood open.
                         if (self && chosen && removalKitIsLive(*chosen)) {
                             self->removePurchase(chosen);
                         }
                     });
    alert->present(this);
}

// Covers the dashboard with an overlay, starts the removal, and leaves the rest to the completion
// callback, which reports a failure or starts a sync.
void DashboardController::removePurchase(const std::shared_ptr<ScopeKit>& kit) {
    if (!kit) {
        return;
    }
    // A QPointer, because the overlay can be destroyed before the callback runs; it then reads as
    // null.
    QPointer<LoadingOverlay> overlay = new LoadingOverlay(QStringLiteral("Saving"), QString());
    overlay->setObjectName(QStringLiteral("removePurchaseOverlay"));
    overlay->show(this, true, true);
    // An empty `error` means success. The dashboard is captured weakly, and once it is gone
    // neither branch runs: no alert and no sync.
    kit->removePurchase([self = QPointer<DashboardController>(this), overlay](std::optional<SyncError> error) {
        if (self && error) {
            auto* alert = new AlertController(QStringLiteral("Unable to remove purchase"), StyledText(error->message),
                                              std::nullopt, QStringLiteral("Okay"));
            alert->setObjectName(QStringLiteral("removePurchaseFailedAlert"));
            alert->present(self);
        } else if (self) {
            // The service's kit list changed: the next pull takes the kit away, so
            // pull now rather than leave it listed until the periodic sync.
            if (const std::shared_ptr<Session> held = self->session()) {
                held->sync();
            }
        }
        // Stands outside the branches so that the overlay is lowered after a success, after a
        // failure, and even when the dashboard went away first.
        if (overlay) {
            overlay->dismiss(true);
        }
    });
}

}  // namespace plimo::app
