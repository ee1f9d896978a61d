/*
 * Lists a space's kits in an item model, each item holding the kit's name as its text and the
 * kit's id under a separate role. Store changes and restoreState both lead to refresh, which finds
 * the space through the page description and touches the model as little as it can. Saving and
 * restoring the list's state is left to the nested collection-view page, which is handed this
 * page's description first.
 */
#include "PlimoApp/UI/Dashboard/HomePage.hpp"

#include <QLabel>
#include <QListView>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/UI/Dashboard/CollectionViewPage.hpp"
#include "PlimoApp/UI/Dashboard/DashboardPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/StoreChangeWatch.hpp"

namespace plimo::app {
namespace {

// Lies above Qt::UserRole, so it cannot clash with the roles Qt itself uses.
constexpr int kKitIDRole = Qt::UserRole + 1;

}  // namespace

HomePage::HomePage(std::shared_ptr<Session> session, QWidget* parent)
    : DashboardPage(parent), session_(std::move(session)) {
    auto* title = new QLabel(QStringLiteral("Kits"), this);
    QFont font = title->font();
    font.setPixelSize(36);
    font.setBold(true);
    title->setFont(font);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(style::darkTextColor().name()));
    kitList_ = new CollectionViewPage(this);
    model_ = new QStandardItemModel(this);
    kitList_->collectionView()->setModel(model_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 0);
    layout->setSpacing(16);
    layout->addWidget(title);
    layout->addWidget(kitList_);

    // Created last, because its callback runs refresh, which needs model_ to exist.
    watch_ = std::make_unique<StoreChangeWatch>(session_.lock(), [this] { refresh(); });
}

// Defined here, where StoreChangeWatch is a complete type; the header only declares it, and the
// unique_ptr must be able to delete it.
HomePage::~HomePage() = default;

std::shared_ptr<Scope> HomePage::scope() const {
    const auto* description = dynamic_cast<const DashboardPageDescription*>(pageDescription().get());
    return description != nullptr ? description->navPoint().scope() : nullptr;
}

// Compares kit ids in order with those in the model. If a and b are shown and a and b come back,
// only the texts are renewed, so the items stay; b, a or a, b, c rebuilds the model. Without a
// space the list becomes empty.
void HomePage::refresh() {
    const std::shared_ptr<Scope> space = scope();
    std::vector<std::shared_ptr<ScopeKit>> kits =
        space ? space->activeKits() : std::vector<std::shared_ptr<ScopeKit>>{};
    QStringList ids;
    for (const std::shared_ptr<ScopeKit>& kit : kits) {
        ids << toQString(kit->kitID());
    }
    QStringList shown;
    for (int row = 0; row < model_->rowCount(); ++row) {
        shown << model_->item(row)->data(kKitIDRole).toString();
    }
    if (ids == shown) {
        for (int row = 0; row < model_->rowCount(); ++row) {
            // Indexing `kits` by row is valid because equal id lists have equal lengths.
            model_->item(row)->setText(toQString(kits[static_cast<std::size_t>(row)]->name()));
        }
        return;
    }
    model_->clear();
    for (const std::shared_ptr<ScopeKit>& kit : kits) {
        auto* item = new QStandardItem(toQString(kit->name()));
        item->setData(toQString(kit->kitID()), kKitIDRole);
        model_->appendRow(item);
    }
}

// The rows are filled in first, so that the list has its contents when its state is restored.
void HomePage::restoreState() {
    refresh();
    kitList_->setPageDescription(pageDescription());
    kitList_->restoreState();
}

void HomePage::saveState() {
    kitList_->setPageDescription(pageDescription());
    kitList_->saveState();
}

QStringList HomePage::kitNames() const {
    QStringList names;
    for (int row = 0; row < model_->rowCount(); ++row) {
        names << model_->item(row)->text();
    }
    return names;
}

}  // namespace plimo::app
