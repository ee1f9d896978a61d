// The kits page of a space's home, in its plain form: the title "Kits" over the
// list of the space's active kits by name; activating a kit opens it. It re-reads
// the kits whenever the session's library changes, so kits that a sync brings
// appear by themselves. The space comes from its HomePageDescription. GUI thread
// only.
#pragma once

#include <QStringList>
#include <memory>

#include "PlimoApp/PUIKit/Page.hpp"

class QModelIndex;
class QStandardItemModel;

namespace plimo {
class Scope;
class Session;
}  // namespace plimo

namespace plimo::app {

class CollectionViewPage;
class StoreChangeWatch;

class KitsController : public Page {
    Q_OBJECT

public:
    explicit KitsController(QWidget* parent = nullptr);
    ~KitsController() override;

    std::shared_ptr<Scope> scope() const;
    Q_INVOKABLE void reloadData();

    void restoreState() override;
    void saveState() override;

    // The kit list (a collection-view page filling this one).
    CollectionViewPage* kitList() const { return kitList_; }
    // The names shown, in order.
    QStringList kitNames() const;

private:
    void openKit(const QModelIndex& index);

    CollectionViewPage* kitList_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    std::unique_ptr<StoreChangeWatch> watch_;
};

}  // namespace plimo::app
