#include "PlimoApp/UI/Dashboard/KitController.hpp"

#include <QBoxLayout>
#include <QListView>

#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/UI/Dashboard/ContentNavigationView.hpp"
#include "PlimoApp/UI/Dashboard/DashboardPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorColumn.hpp"
#include "PlimoApp/UI/Dashboard/KitSectionController.hpp"

namespace plimo::app {

KitController::KitController(QWidget* parent) : ContentNavigator(parent), column_(new KitNavigatorColumn) {
    setObjectName(QStringLiteral("kitController"));
    navView()->collectionView()->hide();
    static_cast<QBoxLayout*>(navView()->layout())->addWidget(column_, 1);
    connect(column_, &KitNavigatorColumn::sectionChosen, this, [this](const std::shared_ptr<Section>& section) {
        contentPageController()->push(KitSectionDescription::make(section));
    });
}

Page* KitController::makePage(const std::shared_ptr<PageDescription>& description) {
    if (description->reuseIdentifier() == KitSectionDescription::kReuse) {
        return new KitSectionController;
    }
    return ContentNavigator::makePage(description);
}

void KitController::restoreState() {
    const auto* description = dynamic_cast<const DashboardPageDescription*>(pageDescription().get());
    const std::shared_ptr<ScopeKit> kit = description != nullptr ? description->navPoint().scopeKit() : nullptr;
    setTitle(kit ? toQString(kit->name()) : QString());
    column_->setVersion(kit, kit ? kit->activeVersion() : nullptr);
    if (const std::optional<QVariant> saved =
            description != nullptr ? description->value(kPageControllerStateKey) : std::nullopt;
        saved && saved->typeId() == QMetaType::QVariantMap) {
        contentPageController()->restoreState(saved->toMap());
    } else if (const std::shared_ptr<KitVersion> version = kit ? kit->activeVersion() : nullptr) {
        // A first visit shows the first section.
        if (const std::shared_ptr<Section> first = version->firstActiveSection()) {
            column_->setSelectedSection(first->id());
            contentPageController()->push(KitSectionDescription::make(first));
        }
    }
}

}  // namespace plimo::app
