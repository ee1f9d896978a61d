// The dashboard's left column, 72 wide: the current space's round avatar under a
// button that opens the space switcher, the space's name below it, the list of the space's three places
// (Kits, Users, Search) and, at the bottom, a vertical strip of status buttons: the
// sync-error button and the app-notices button, each only while the session has
// one.
//
// It reads the space and navigates through its Host (the dashboard), which calls
// reloadData() when its space changes and updateSelection() when it shows a new
// page. The navigator itself watches the session's sync-error status and notices.
//
// The Kits row is selected only by a Ctrl- or Alt-click (which opens the kits
// list); any other choice of it is refused and opens the kit switcher instead.
// GUI thread only.
#pragma once

#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QStandardItemModel>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Threading/ObserverList.hpp"
#include "PlimoApp/Misc/NavPoint.hpp"
#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/PUIKit/VQBorderView.hpp"
#include "PlimoApp/UI/Dashboard/GlobalNavigator/ScopeSwitcher.hpp"

namespace plimo {
class Scope;
}

namespace plimo::app {

class DashboardController;
class ImageLoading;
class ModalContentController;

class VQButton;
class VQImageView;

// The list of places: refuses a selection of the Kits row except by a Ctrl- or
// Alt-click, and reports the refused choice instead.
class NavListView : public QListView {
    Q_OBJECT

public:
    explicit NavListView(QWidget* parent = nullptr);

signals:
    void kitsRowRefused();

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
};

class NavigatorController : public VQBorderView {
    Q_OBJECT

public:
    static constexpr int kWidth = 72;
    static constexpr int kAvatarSide = 32;
    static constexpr int kRowHeight = 60;
    static constexpr int kStatusButtonSide = 24;
    static constexpr int kNameHeight = 14;  // the space's name under its avatar

    // What the navigator asks of the dashboard around it.
    struct Host {
        std::function<std::shared_ptr<Scope>()> scope;                // the current space
        std::function<std::vector<std::shared_ptr<Scope>>()> scopes;  // every space, for the switcher
        std::function<void(const NavPoint&)> navigate;                // shows a place
        std::function<bool(ModalContentController*)> presentModal;    // one modal over the dashboard
        std::function<QWidget*()> view;                               // where alerts and menus show
    };
    // The host that is `dashboard`.
    static Host hostFor(DashboardController& dashboard);

    // `imageSource` gives the avatars; null: the shared VQImageStore. Not owned.
    explicit NavigatorController(Host host, ImageLoading* imageSource = nullptr, QWidget* parent = nullptr);
    ~NavigatorController() override;
    // What a plain click on Kits does, given a widget over the Kits row to anchor a
    // menu to; by default the space's kits list opens.
    void setKitSwitcherHandler(std::function<void(QWidget* kitsRow)> handler) {
        kitSwitcherHandler_ = std::move(handler);
    }

    void reloadData();
    void updateScope();
    void updateStatusToolbar();
    // The row that follows the page shown for `point` (none: a page of no place).
    void updateSelection(const std::optional<NavPoint>& point);
    void showScopeSwitcher();
    void showKitSwitcher();
    // The distance of the avatar from the top: 24, or 16 in full screen.
    void setContentTopInset(int inset);
    int contentTopInset() const { return topInset_; }

    // The status buttons' alerts and their report choices.
    void showSyncErrorAlert();
    void showAppNotifications();

    VQImageView* scopeImageView() const { return scopeImageView_; }
    // The shown space's name under the avatar (elided to the column's width).
    QLabel* scopeNameLabel() const { return scopeNameLabel_; }
    VQButton* scopeButton() const { return scopeButton_; }
    VQBorderView* scopeContainer() const { return scopeContainer_; }
    NavListView* listView() const { return list_; }
    Toolbar* notificationToolbar() const { return notificationToolbar_; }
    ScopeSwitcher* scopeSwitcher() const { return scopeSwitcher_; }
    // The avatar address last shown.
    const std::optional<std::string>& avatarURL() const { return avatarURL_; }
    // The sync-error and notices buttons, once made.
    VQButton* syncErrorButton() const;
    VQButton* notificationsButton() const;

    // The report form's message for a session whose sync error has `code` (none:
    // no error): "\n\nSync error: " and the code's number, or "unknown".
    static QString syncReportMessage(const std::optional<int>& code);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutParts();
    void rowsSelected(const QModelIndex& index);
    void showAvatar(const QImage& image);
    void showScopeName();
    void openFeedback(const QString& subject, const QString& message);
    std::shared_ptr<Toolbar::Item> makeStatusItem(const QColor& background, const std::optional<QColor>& hover,
                                                  const QString& imageName, std::function<void()> handler);

    Host host_;
    ImageLoading* imageSource_ = nullptr;
    std::function<void(QWidget* kitsRow)> kitSwitcherHandler_;
    QWidget* kitsRowAnchor_ = nullptr;  // an empty widget kept over the Kits row
    VQBorderView* scopeContainer_;
    VQImageView* scopeImageView_;
    VQButton* scopeButton_;
    QLabel* scopeNameLabel_;
    QString scopeName_;
    NavListView* list_;
    QStandardItemModel* model_;
    Toolbar* notificationToolbar_;
    std::shared_ptr<Toolbar::Item> syncErrorItem_;
    std::shared_ptr<Toolbar::Item> notificationsItem_;
    QPointer<ScopeSwitcher> scopeSwitcher_;
    std::optional<std::string> avatarURL_;
    std::string avatarScopeID_;  // the space whose avatar is loading or shown
    int topInset_ = 24;
    std::optional<ObservationToken> syncErrorObserver_;
    std::optional<ObservationToken> noticesObserver_;
};

}  // namespace plimo::app
