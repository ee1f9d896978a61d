/*
 * Joins a navigation column to a nested page controller and stands between the two and the
 * dashboard. The navigator is the controller's data source and delegate, so a page the controller
 * needs is asked for through pageFor() and built by makePage(). Menu commands for history, reload
 * and preview are settled here against the controller's current page, and the others are passed to
 * that page if it handles menu actions. On saveState() the nested history moves into this page's
 * own description before the controller is emptied, so the order of those two steps matters.
 */
#include "PlimoApp/UI/Dashboard/ContentNavigator.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QStringListModel>

#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/UI/Dashboard/ContentNavigationView.hpp"
#include "PlimoApp/UI/Dashboard/ContentPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitsController.hpp"
#include "PlimoApp/UI/Dashboard/MembersController.hpp"
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"
#include "PlimoApp/UI/Dashboard/PageSwipeTracker.hpp"

namespace plimo::app {

ContentNavigator::ContentNavigator(QWidget* parent) : DashboardPage(parent) {
    navView_ = new ContentNavigationView(this);
    listModel_ = new QStringListModel(this);
    navView_->collectionView()->setModel(listModel_);
    // The lambda calls the virtual titleSelected(), so a derived navigator's override runs. A
    // button disabled by updateButton() sends no click, which leaves a column without a submenu
    // inert.
    connect(navView_->button(), &QAbstractButton::clicked, this, [this] { titleSelected(); });

    contentPageController_ = new PageController(this);
    contentPageController_->setObjectName(QStringLiteral("contentPageController"));
    // Not elastic: a swipe with nothing to show here goes on to the dashboard's pages.
    contentPageController_->setElastic(false);
    // The controller now calls back into this object, for pages as data source and for changes as
    // delegate, so it must not outlive the navigator's own members.
    contentPageController_->setDataSource(this);
    contentPageController_->setDelegate(this);
    new PageSwipeTracker(*contentPageController_);  // a child of the controller

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(navView_);
    layout->addWidget(contentPageController_, 1);
}

// Left to the base class, the controller would be deleted as a child widget only after this
// class's members and overrides were gone. Deleting it here also takes it off the list of
// children, so it is not deleted twice.
ContentNavigator::~ContentNavigator() {
    // The nested pages may reach this navigator while they go; they go first.
    delete contentPageController_;
}

QString ContentNavigator::title() const { return navView_->titleLabel()->text(); }

void ContentNavigator::setTitle(const QString& title) { navView_->titleLabel()->setText(title); }

void ContentNavigator::setNavigationItems(QStringList items) {
    // The argument is empty after the move, so the model is filled from the member and both hold
    // the same rows.
    navigationItems_ = std::move(items);
    listModel_->setStringList(navigationItems_);
}

QString ContentNavigator::navigationTitle(int row) const {
    // With three entries, rows 0 to 2 give their text, while -1 and 3 give the "..." title.
    return row >= 0 && row < navigationItems_.size() ? navigationItems_.at(row) : kMissingRowTitle;
}

void ContentNavigator::removeNavView() {
    navViewHidden_ = true;
    // Leaving the layout does not hide a widget, so both steps are needed. The column stays a
    // child of the navigator, and title() and setTitle() keep working on it.
    layout()->removeWidget(navView_);
    navView_->hide();
}

Page* ContentNavigator::pageFor(PageController& controller, const std::shared_ptr<PageDescription>& description) {
    // Goes through the virtual makePage(), so a navigator that overrides it supplies its own pages
    // here too.
    return controller.dequeueReusablePage(description, [this](const auto& made) { return makePage(made); });
}

// Picks the page by the reuse identifier's text and returns it without a parent. An identifier
// that is neither built nor planned is logged and still gets a plain page, so the caller does not
// receive null.
Page* ContentNavigator::makePage(const std::shared_ptr<PageDescription>& description) {
    const QString& reuse = description->reuseIdentifier().rawValue;
    if (reuse == QLatin1String("AllKitsController")) {
        return new KitsController;
    }
    if (reuse == QLatin1String("MembersController")) {
        return new MembersController(Session::current());
    }
    // The screens of the other content pages come with their own work; until then
    // their places show a plain page, so navigation and history still work.
    static const QStringList kPlannedPages{
        QStringLiteral("KitSectionController"),         QStringLiteral("KitOverviewController"),
        QStringLiteral("KitTrashController"),           QStringLiteral("KitOrphanController"),
        QStringLiteral("KitVersionOverviewController"),
    };
    if (!kPlannedPages.contains(reuse)) {
        log::error("Content navigator: no page for reuse identifier " + toStdString(reuse));
    }
    return new Page;
}

bool ContentNavigator::validateMenuAction(MenuAction action, MenuItem& item) {
    Page* current = contentPageController_->currentPage();
    switch (action) {
    // Only the wording is set here; the break leads on to the current page, which decides whether
    // the command is available.
    case MenuAction::groupItems: item.setText(QStringLiteral("Group items")); break;
    case MenuAction::reloadView: return true;
    case MenuAction::togglePreview:
        if (auto* page = dynamic_cast<ContentPage*>(current)) {
            // An open preview keeps the command enabled even with nothing selected, so that it can
            // be closed again.
            return page->isPreviewing() || page->grid()->selectionModel()->hasSelection();
        }
        return false;
    case MenuAction::goBack:
        return contentPageController_->cursor() >= 1 && contentPageController_->previousPage() != nullptr;
    case MenuAction::goForward:
        // The size becomes an int before 1 is taken off, so an empty history gives -1. With three
        // pages, cursor 1 can go forward (1 < 2) and cursor 2 cannot.
        return contentPageController_->cursor() < static_cast<int>(contentPageController_->pages().size()) - 1 &&
               contentPageController_->nextPage() != nullptr;
    default: break;
    }
    // The cast gives null both when there is no current page and when the page handles no menu
    // actions; the command is then unavailable.
    auto* handler = dynamic_cast<MenuActionHandler*>(current);
    return handler != nullptr && handler->validateMenuAction(action, item);
}

void ContentNavigator::performMenuAction(MenuAction action, MenuItem& item) {
    switch (action) {
    case MenuAction::goForward:
        // Checked again here, so a call at the end of the history does nothing even if
        // validateMenuAction() was not asked first.
        if (contentPageController_->nextPage()) {
            contentPageController_->goTo(contentPageController_->cursor() + 1);
        }
        return;
    case MenuAction::goBack:
        if (contentPageController_->previousPage()) {
            contentPageController_->goTo(contentPageController_->cursor() - 1);
        }
        return;
    case MenuAction::reloadView: refresh(); return;
    case MenuAction::togglePreview:
        if (auto* page = dynamic_cast<ContentPage*>(contentPageController_->currentPage())) {
            page->togglePreview();
        }
        return;
    default: break;
    }
    auto* handler = dynamic_cast<MenuActionHandler*>(contentPageController_->currentPage());
    // The page validates once more just before acting, so a command it refuses by now is dropped.
    if (handler != nullptr && handler->validateMenuAction(action, item)) {
        handler->performMenuAction(action, item);
    }
}

void ContentNavigator::refresh() {
    // Resetting the view also drops the row selected in the column; the entries in the model stay.
    navView_->collectionView()->reset();
    // A content page reloads its data; any other page is left alone.
    if (auto* page = dynamic_cast<ContentPage*>(contentPageController_->currentPage())) {
        page->reloadData();
    }
}

void ContentNavigator::saveState() {
    // The history has to be read before clear() empties it. Without a description nothing is kept,
    // but the controller is emptied all the same.
    if (const std::shared_ptr<PageDescription>& description = pageDescription()) {
        description->setValue(QVariant(contentPageController_->saveState()), kPageControllerStateKey);
    }
    contentPageController_->clear();
}

}  // namespace plimo::app
