/*
 * Shows the active kits of the scope named by the page's description as a titled list, and opens
 * the one activated. A store watch and restoreState() both lead to reloadData(), which compares
 * the kit ids in the model with the current ones and rebuilds the rows only when they differ. Rows
 * hold ids rather than kits, so openKit() looks the kit up again before navigating. Saved state is
 * left to the inner list page, which is handed this page's description first.
 */
#include "PlimoApp/UI/Dashboard/KitsController.hpp"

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
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/HomePageDescription.hpp"
#include "PlimoApp/UI/Dashboard/StoreChangeWatch.hpp"

namespace plimo::app {
namespace {

// Holds the kit's id in each row, beside the name that is shown.
constexpr int kKitsPageKitIDRole = Qt::UserRole + 1;

}  // namespace

KitsController::KitsController(QWidget* parent) : Page(parent) {
    setObjectName(QStringLiteral("kitsController"));
    auto* title = new QLabel(QStringLiteral("Kits"), this);
    QFont font = title->font();
    font.setPixelSize(36);
    font.setBold(true);
    title->setFont(font);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(style::darkTextColor().name()));
    kitList_ = new CollectionViewPage(this);
    model_ = new QStandardItemModel(this);
    kitList_->collectionView()->setModel(model_);
    connect(kitList_->collectionView(), &QAbstractItemView::activated, this, &KitsController::openKit);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 0);
    layout->setSpacing(16);
    layout->addWidget(title);
    layout->addWidget(kitList_);

    // Made last, because its callback runs reloadData(), which needs model_ to exist.
    watch_ = std::make_unique<StoreChangeWatch>(Session::current(), [this] { reloadData(); });
}

KitsController::~KitsController() = default;

// Null when the description is missing or of another type; reloadData() then shows an empty list
// and openKit() does nothing.
std::shared_ptr<Scope> KitsController::scope() const {
    const auto* description = dynamic_cast<const HomePageDescription*>(pageDescription().get());
    return description != nullptr ? description->scope() : nullptr;
}

void KitsController::reloadData() {
    const std::shared_ptr<Scope> space = scope();
    std::vector<std::shared_ptr<ScopeKit>> kits =
        space ? space->activeKits() : std::vector<std::shared_ptr<ScopeKit>>{};
    QStringList ids;
    for (const std::shared_ptr<ScopeKit>& kit : kits) {
        ids << toQString(kit->kitID());
    }
    QStringList shown;
    for (int row = 0; row < model_->rowCount(); ++row) {
        shown << model_->item(row)->data(kKitsPageKitIDRole).toString();
    }
    // The same ids in the same order mean that only names can have changed, so the rows are
    // renamed in place and the view keeps its selection and scroll position. Shown a, b against a,
    // b takes this path; b, a or a, b, c rebuilds the list. Equal lists also have equal lengths,
    // which keeps the index into kits in range.
    if (ids == shown) {
        for (int row = 0; row < model_->rowCount(); ++row) {
            model_->item(row)->setText(toQString(kits[static_cast<std::size_t>(row)]->name()));
        }
        return;
    }
    model_->clear();
    for (const std::shared_ptr<ScopeKit>& kit : kits) {
        auto* item = new QStandardItem(toQString(kit->name()));
        item->setData(toQString(kit->kitID()), kKitsPageKitIDRole);
        item->setEditable(false);
        model_->appendRow(item);
    }
}

void KitsController::openKit(const QModelIndex& index) {
    const std::shared_ptr<Scope> space = scope();
    DashboardController* dashboard = DashboardController::current();
    if (!space || dashboard == nullptr) {
        return;
    }
    const std::string kitID = toStdString(index.data(kKitsPageKitIDRole).toString());
    // The row may be older than the store's content, so a kit that is no longer found for this
    // scope opens nothing.
    if (std::shared_ptr<ScopeKit> kit = ScopeKit::fetch(kitID, space->id())) {
        dashboard->navigate(NavPoint::kit(std::move(kit)));
    }
}

void KitsController::restoreState() {
    // The rows are loaded before the list page restores its state, so that what it restores can
    // apply to them.
    reloadData();
    kitList_->setPageDescription(pageDescription());
    kitList_->restoreState();
}

void KitsController::saveState() {
    // The description is passed on again here, so the state is saved under the page shown now even
    // if restoreState() has not run for it.
    kitList_->setPageDescription(pageDescription());
    kitList_->saveState();
}

QStringList KitsController::kitNames() const {
    QStringList names;
    for (int row = 0; row < model_->rowCount(); ++row) {
        names << model_->item(row)->text();
    }
    return names;
}

}  // namespace plimo::app
