/*
 * Turns the name typed into the panel into a kit. Confirming runs in a fixed order: check the
 * name, lock the space, create, push, announce, dismiss, navigate. A blank name, a space that is
 * gone and a refused creation each return before the push, with the panel still open.
 */
#include "PlimoApp/UI/Menus/CreateKitController.hpp"

#include <string>
#include <tuple>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/Misc/NavPoint.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalController.hpp"
#include "PlimoApp/PUIKit/Toast.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/PUIKit/ViewExtensions.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"

namespace plimo::app {

namespace {

constexpr double kCreateKitToastSeconds = 3;

// A denied permission gets its own wording whatever message the error carries. Other codes show
// the error's message, or a general sentence when it is empty, so the toast is not blank.
QString createKitFailureText(const SyncError& error) {
    if (error.code == SyncError::Code::permissionDenied) {
        return QStringLiteral("You are not allowed to create kits in this space.");
    }
    return error.message.empty() ? QStringLiteral("The kit could not be created.") : toQString(error.message);
}

}  // namespace

CreateKitController::CreateKitController(std::shared_ptr<Scope> scope, QWidget* parent)
    : InputModalController(QStringLiteral("Create Kit"), QStringLiteral("Name"),
                           QStringLiteral("e.g. Style Guide, UI Library"), QStringLiteral("Create Kit"), parent),
      scope_(std::move(scope)) {
    setObjectName(QStringLiteral("createKitController"));
    // The base constructor has already built the field, which this call needs.
    setMaxTextLength(Config::kMaxNameLength);
}

void CreateKitController::confirmSelected() {
    const QString name = field()->text().trimmed();
    if (name.isEmpty()) {
        shake(fieldContainer());
        return;
    }
    // The lock keeps the space alive until this method returns, so the reference given to
    // ScopeKit::create stays valid.
    const std::shared_ptr<Scope> scope = scope_.lock();
    if (!scope) {
        showFailure(QStringLiteral("The space of this kit is no longer available."));
        return;
    }
    // Declared before the try because the signal and the navigation use both after it.
    std::shared_ptr<ScopeKit> kit;
    std::shared_ptr<KitVersion> draft;
    try {
        std::tie(kit, draft) = ScopeKit::create(*scope, toStdString(name));
    } catch (const SyncErrorException& failure) {
        // The panel stays as it is, so the user can change the name or close it.
        showFailure(createKitFailureText(failure.error()));
        return;
    }
    // Without a current session the push is skipped, but the kit exists and the steps below still
    // run.
    if (const std::shared_ptr<Session> session = Session::current()) {
        session->push();
    }
    emit kitCreated(kit);
    if (ModalController* modal = parentModalController()) {
        modal->dismiss();
    }
    // From the dismissal on, only locals are used, so nothing here depends on the panel's members.
    if (DashboardController* dashboard = DashboardController::current()) {
        dashboard->navigate(NavPoint::kit(kit, KitNavPoint::version(draft)));
    }
}

void CreateKitController::showFailure(const QString& message) {
    // Over the modal's veil when there is one, so the notice is not hidden behind it.
    QWidget* host = parentModalController() ? parentModalController()->parentWidget() : window();
    auto* toast = new Toast(message, Toast::Option::error);
    toast->show(host ? host : this, kCreateKitToastSeconds);
}

}  // namespace plimo::app
