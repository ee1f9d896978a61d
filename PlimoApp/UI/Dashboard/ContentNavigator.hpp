// A dashboard page that is itself a small browser: a navigation column on the left
// and, filling the rest, a nested page controller of content pages with its own
// back and forward history. The home, kit and search navigators derive from it.
//
// When the dashboard takes the navigator off the screen, saveState() keeps the
// nested history in the navigator's description under "page_controller_state" and
// empties the nested controller; each concrete navigator reads it back in its
// restoreState(). Back, forward and reload are answered here, and horizontal swipes
// over the content walk the nested history first; every other command goes to the
// content page on show. GUI thread only.
#pragma once

#include <QPointer>
#include <QStringList>

#include "PlimoApp/UI/Dashboard/DashboardPage.hpp"
#include "PlimoApp/UI/Dashboard/MenuAction.hpp"
#include "PlimoApp/UI/Dashboard/PageController.hpp"

class QStringListModel;

namespace plimo::app {

class ContentNavigationView;

class ContentNavigator : public DashboardPage,
                         public MenuActionHandler,
                         public PageControllerDataSource,
                         public PageControllerDelegate {
    Q_OBJECT

public:
    static inline const QString kPageControllerStateKey = QStringLiteral("page_controller_state");
    // What a list row with no entry shows.
    static inline const QString kMissingRowTitle = QStringLiteral("...");

    explicit ContentNavigator(QWidget* parent = nullptr);
    ~ContentNavigator() override;

    PageController* contentPageController() const { return contentPageController_; }
    ContentNavigationView* navView() const { return navView_; }

    // The column's title.
    QString title() const;
    void setTitle(const QString& title);

    // The rows of the column's list; a row without an entry reads "...".
    const QStringList& navigationItems() const { return navigationItems_; }
    void setNavigationItems(QStringList items);
    QString navigationTitle(int row) const;

    // The drop overlay shared by the content pages, made by the first that asks.
    QWidget* dropOverlay() const { return dropOverlay_; }
    void setDropOverlay(QWidget* overlay) { dropOverlay_ = overlay; }
    bool navViewHidden() const { return navViewHidden_; }

    // The column's title button was clicked.
    virtual void titleSelected() {}
    // Edit mode of the content page on show pauses the sync; leaving it resumes it.
    virtual void leaveEditMode() {}

    bool validateMenuAction(MenuAction action, MenuItem& item) override;
    void performMenuAction(MenuAction action, MenuItem& item) override;

    // The nested controller's questions, answered by the concrete navigators.
    virtual bool shouldPush(const PageDescription&) { return true; }
    virtual bool canNavigate(const PageDescription&) { return true; }
    virtual void didChangeCurrentPage(Page*) {}

    // Reloads the column, then the content page on show when it can reload.
    void refresh() override;
    void saveState() override;

    // The page of `description`'s reuse identifier; a page whose screen has not
    // landed yet is a plain page.
    virtual Page* makePage(const std::shared_ptr<PageDescription>& description);

protected:
    // Takes the column out: the content fills the width.
    void removeNavView();

private:
    Page* pageFor(PageController& controller, const std::shared_ptr<PageDescription>& description) override;
    bool shouldPush(PageController&, const PageDescription& description) override { return shouldPush(description); }
    bool canNavigateTo(PageController&, const PageDescription& description) override {
        return canNavigate(description);
    }
    void didChangeCurrentPage(PageController&, Page* page) override { didChangeCurrentPage(page); }

    PageController* contentPageController_ = nullptr;
    ContentNavigationView* navView_ = nullptr;
    QStringListModel* listModel_ = nullptr;
    QStringList navigationItems_;
    QPointer<QWidget> dropOverlay_;
    bool navViewHidden_ = false;
};

}  // namespace plimo::app
