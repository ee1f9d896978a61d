#include "PlimoApp/UI/Dashboard/KitController.hpp"

#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/UI/Dashboard/DashboardPageDescription.hpp"

namespace plimo::app {

KitController::KitController(QWidget* parent) : ContentNavigator(parent) {
    setObjectName(QStringLiteral("kitController"));
}

void KitController::restoreState() {
    const auto* description = dynamic_cast<const DashboardPageDescription*>(pageDescription().get());
    const std::shared_ptr<ScopeKit> kit = description != nullptr ? description->navPoint().scopeKit() : nullptr;
    setTitle(kit ? toQString(kit->name()) : QString());
    if (const std::optional<QVariant> saved =
            description != nullptr ? description->value(kPageControllerStateKey) : std::nullopt;
        saved && saved->typeId() == QMetaType::QVariantMap) {
        contentPageController()->restoreState(saved->toMap());
    }
}

}  // namespace plimo::app
