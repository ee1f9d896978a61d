// The kit's sharing panel, shown in a pop-up menu from a "Share Kit" button: whether
// the kit has a public link (it has exactly when it holds an access token), a
// button that enables or revokes that link for a user granted
// "manageShareLinks", "Copy link" for the kit's share address, and the kit's
// members as read when the panel opens, under "Share with team" (whose "Add
// users", for a user granted "changeMemberRole", opens the kit's invitation page).
//
// The public-link state follows the kit's "accessToken" for as long as the panel
// lives; while a link request runs the settings button is disabled, so a second
// cannot start. The member list is 300 high at most, 44 at least, and scrolls only
// when its rows do not fit. GUI thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "PlimoApp/PUIKit/ModalsAndMenus/MenuContentController.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"

class QLabel;
class QListView;
class QStandardItemModel;

namespace plimo {
class KitMember;
class ScopeKit;
}  // namespace plimo

namespace plimo::app {

class SubtitleDetailCell;
class VQButton;
class VQImageView;

class KitAccessController : public QWidget, public MenuContentController {
    Q_OBJECT

public:
    static constexpr int kWidth = 340;
    static constexpr int kRowHeight = 44;
    static constexpr int kHeaderHeight = 40;
    static constexpr int kMaxListHeight = 300;
    static constexpr double kCopiedDuration = 1;
    static constexpr double kErrorToastDuration = 3;

    explicit KitAccessController(std::shared_ptr<ScopeKit> kit, QWidget* parent = nullptr);
    ~KitAccessController() override;

    // The height of the member list for a content `contentHeight` high (header
    // included): 300 above 300, else at least 44.
    static int listHeight(int contentHeight);

    const std::shared_ptr<ScopeKit>& kit() const { return kit_; }
    VQButton* settingsButton() const { return settingsButton_; }
    VQButton* copyLinkButton() const { return copyLinkButton_; }
    VQButton* addUsersButton() const { return addUsersButton_; }
    QLabel* accessDescriptionLabel() const { return accessDescriptionLabel_; }
    QLabel* actionDescriptionLabel() const { return actionDescriptionLabel_; }
    QLabel* statusPrefixLabel() const { return statusPrefixLabel_; }
    VQImageView* iconImageView() const { return iconImageView_; }
    QListView* memberList() const { return list_; }
    // The list's area (header and rows) as laid out.
    QWidget* memberArea() const { return memberArea_; }
    // The icon shown for the state: "globe" while public, else "members".
    QString iconName() const { return iconName_; }

    // Enables public access, or asks before revoking it.
    void settingsButtonSelected();
    // Copies the kit's share address; the button says "Copied!" for a second.
    void copyLinkSelected();

private:
    class TokenWatch;

    void showAccessState();
    void fillMembers();
    void updateListHeight();
    void generateLink();
    // Revokes `kit`'s public link; `panel`, while it lives, shows the request running.
    static void revokeLink(const std::shared_ptr<ScopeKit>& kit, QPointer<KitAccessController> panel);
    void showError();

    std::shared_ptr<ScopeKit> kit_;
    std::vector<std::shared_ptr<KitMember>> members_;
    std::shared_ptr<TokenWatch> tokenWatch_;
    VQImageView* iconImageView_;
    QLabel* statusPrefixLabel_;
    QLabel* accessDescriptionLabel_;
    QLabel* actionDescriptionLabel_;
    VQButton* settingsButton_;
    VQButton* copyLinkButton_;
    QWidget* memberArea_;
    QLabel* headerTitle_;
    VQButton* addUsersButton_;
    QListView* list_;
    QStandardItemModel* model_;
    SubtitleDetailCell* cell_;
    QString iconName_;
};

}  // namespace plimo::app
