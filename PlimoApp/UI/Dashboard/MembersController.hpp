// The "Users" page of a space: its active members by account name, 52-high rows
// with a round 36-point avatar under a column header, re-read whenever the
// session's main context changes. A filter field narrows the list by account
// name, ignoring case and accents (the text trimmed; blank lists everyone).
// Return in the filter selects the first member; with no match it keeps the text
// and the empty result, so field and list agree. A selected member shows in the
// inspector column: the member inspector.
//
// The title bar offers the filter, "Manage" (with the right to change roles) and
// "Add users" (with the right to invite), which open the space's web pages.
// GUI thread only.
#pragma once

#include <QAbstractListModel>
#include <memory>
#include <vector>

#include "PlimoApp/PUIKit/AppCustomizations/SearchItem.hpp"
#include "PlimoApp/UI/Dashboard/ContentPage.hpp"
#include "PlimoApp/UI/Dashboard/MenuAction.hpp"

namespace plimo {
class Scope;
class Session;
}  // namespace plimo

namespace plimo::app {

class ImageLoading;
class MembersModel;
class StoreChangeWatch;

class MembersController : public ContentPage, public SearchItemDelegate, public MenuActionHandler {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 52;
    static constexpr int kRowSpacing = 12;
    static constexpr int kHeaderHeight = 24;
    static constexpr double kFlashDelay = 0.4;
    static constexpr double kFlashDuration = 0.8;

    // `images` loads the avatars; none: the shared image store.
    explicit MembersController(std::shared_ptr<Session> session, ImageLoading* images = nullptr,
                               QWidget* parent = nullptr);
    ~MembersController() override;

    // The space whose members are listed; lists them unfiltered and rebuilds the
    // toolbar. A restore takes the space of its home page description.
    void setScope(const std::shared_ptr<Scope>& scope);
    std::shared_ptr<Scope> scope() const { return scope_.lock(); }

    // The left and right inset of the rows for a page `width` wide: the width
    // left around a block of 200-wide columns, halved again while the inspector shows.
    static int horizontalInset(double width, bool inspectorShown);

    // The toolbar's filter field.
    SearchItem* filterField() const { return filterItem_.get(); }
    // Account names of the listed members, in order; empty in the empty state.
    QStringList memberNames() const;
    // The empty state's title; empty while members are listed.
    QString emptyTitle() const;
    bool hasManageButton() const;
    bool hasAddUsersButton() const;

    // Scrolls to the member of account `accountID` and flashes its row 0.4 s after;
    // false when the account is no listed member.
    bool goToMember(const QString& accountID, bool animated);
    // A members sub-place with a member: goToMember() of its account.
    bool goTo(const SubNavPoint& target, bool animated) override;
    // Toggling the inspector and searching (into the filter field).
    bool validateMenuAction(MenuAction action, MenuItem& item) override;
    void performMenuAction(MenuAction action, MenuItem& item) override;

    void reloadData() override;
    void restoreState() override;
    void saveState() override;
    std::optional<Selectable> object(const QModelIndex& index) const override;

    FlowGridLayoutSource::Kind kind(const QModelIndex& index) const override;
    QSize itemSize(const QModelIndex& index, int lineWidth) const override;

    void searchItemDidChangeText(SearchItem& item, const QString& text) override;
    void searchItemDidPressReturn(SearchItem& item) override;
    void searchItemDidCancel(SearchItem& item) override;
    void searchItemWillCancel(SearchItem&) override {}

signals:
    // A row was flashed (after goToMember()).
    void rowFlashed(int row);

protected:
    void itemsSelected(const QModelIndexList& indexes) override;
    void itemsDeselected(const QModelIndexList& indexes) override;
    void resizeEvent(QResizeEvent* event) override;
    void inspectorVisibilityChanged() override { updateInsets(); }

private:
    void applyFilter(const QString& text);
    void buildToolbar();
    void updateInsets();

    std::weak_ptr<Session> session_;
    std::weak_ptr<Scope> scope_;
    MembersModel* model_;
    std::shared_ptr<SearchItem> filterItem_;
    std::unique_ptr<StoreChangeWatch> watch_;
    QString filter_;  // trimmed
    bool canManage_ = false;
    bool canInvite_ = false;
    ImageLoading* images_;  // the avatars' source for the member inspector too; null: the shared store
};

}  // namespace plimo::app
