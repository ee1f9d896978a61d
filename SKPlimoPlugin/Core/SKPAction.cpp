/*
 * Carries requests to the script half and routes its answers back. callJSTarget passes the action
 * to its receiver in a direct call, and the receiver replies through success() or error(), which
 * both end in the one stored handler. Document, storage and progress go through the toolbar
 * pointer, which the action does not own.
 */
#include "SKPlimoPlugin/Core/SKPAction.hpp"

#include <QCoreApplication>
#include <QTimer>

#include "SKPlimoPlugin/Core/SKPLog.hpp"
#include "SKPlimoPlugin/Core/SKPManager.hpp"
#include "SKPlimoPlugin/Core/SKPToolbar.hpp"

namespace skp {

SKPAction SKPAction::bundleForSyncObjectAction(const std::shared_ptr<SKPSyncObject>& object, SKPToolbar* toolbar,
                                               Handler handler) {
    return SKPAction(BundleForSyncObjectName, object, toolbar, std::move(handler));
}

sk::Document* SKPAction::document() const { return toolbar_ != nullptr ? &toolbar_->document() : nullptr; }

std::shared_ptr<SKPStorage> SKPAction::storage() const { return toolbar_ != nullptr ? toolbar_->storage() : nullptr; }

bool SKPAction::debugMode() {
    const SKPManager* manager = SKPManager::shared();
    return manager != nullptr && manager->debugMode();
}

void SKPAction::success(const std::any& value) const {
    if (handler_) {
        handler_(value, std::nullopt);
    }
}

void SKPAction::error(const SKPError& error) const {
    if (handler_) {
        // The empty std::any only fills the result slot, so a handler must test the error before
        // it casts the result.
        handler_(std::any(), error);
    }
}

void SKPAction::status(int code) const {
    if (toolbar_ != nullptr) {
        toolbar_->updateStatus(code);
    }
}

bool callJSTarget(ActionHandler* target, SKPAction& action) {
    if (target == nullptr) {
        SKPLog("Document controller handle did not response to selector callAction:");
        return false;
    }
    target->callAction(action);
    return true;
}

void performBlockAfterDelay(std::function<void()> work, double seconds) {
    run_main([work = std::move(work), seconds]() mutable {
        // The cast drops fractions of a millisecond: 0.25 gives 250, 0.0004 gives 0. From another
        // thread, the delay starts once the main thread reaches this queued call.
        QTimer::singleShot(static_cast<int>(seconds * 1000), QCoreApplication::instance(), std::move(work));
    });
}

}  // namespace skp
