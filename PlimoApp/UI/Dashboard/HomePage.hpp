// A space's home: the list of its kits by name. It re-reads the space's kits
// whenever the session's main context changes, so kits that a sync brings appear
// by themselves. GUI thread only.
#pragma once

#include <memory>

#include "PlimoApp/UI/Dashboard/DashboardPage.hpp"

class QStandardItemModel;

namespace plimo {
class Session;
}

namespace plimo::app {

class CollectionViewPage;
class StoreChangeWatch;

class HomePage : public DashboardPage {
    Q_OBJECT

public:
    HomePage(std::shared_ptr<Session> session, QWidget* parent = nullptr);
    ~HomePage() override;

    std::shared_ptr<Scope> scope() const override;
    void refresh() override;

    void restoreState() override;
    void saveState() override;

    // The kit list (a collection-view page filling this one).
    CollectionViewPage* kitList() const { return kitList_; }
    // The names shown, in order.
    QStringList kitNames() const;

private:
    std::weak_ptr<Session> session_;
    CollectionViewPage* kitList_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    std::unique_ptr<StoreChangeWatch> watch_;
};

}  // namespace plimo::app
