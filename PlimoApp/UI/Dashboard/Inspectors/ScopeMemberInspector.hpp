// The inspector panel of one member of a space: a box at the top with the
// member's round avatar, name and, for users who may change roles, "Manage"
// (which opens the space's members page on the web), and below it the kits the
// member has joined, "KITS (n)", each row the kit's name over the member's role in
// it ("No kits." when there are none). Clicking a kit opens it in the dashboard.
//
// The box is kInfoHeightWithManage high with the button, kInfoHeight without. The
// avatar loads by address; a late picture for a member no longer shown is dropped.
// The panel is made once per column and configured for each member. GUI thread only.
#pragma once

#include <memory>
#include <vector>

#include "PlimoApp/UI/Dashboard/Inspectors/InspectorPanel.hpp"

class QLabel;

namespace plimo {
class KitMember;
class ScopeMember;
}  // namespace plimo

namespace plimo::app {

class ImageLoading;
class VQBorderView;
class VQButton;
class VQImageView;

class ScopeMemberInspector : public InspectorPanel {
    Q_OBJECT

public:
    static constexpr int kInfoHeightWithManage = 163;
    static constexpr int kInfoHeight = 131;
    static constexpr int kAvatarSide = 64;
    static constexpr int kRowHeight = 44;
    static constexpr int kHeaderHeight = 20;
    static constexpr int kBottomInset = 16;
    static inline const QString kKitCell = QStringLiteral("MemberKitCell");

    explicit ScopeMemberInspector(QWidget* parent = nullptr);
    ~ScopeMemberInspector() override;

    // Shows `member` (none: an empty panel).
    void configure(const std::shared_ptr<ScopeMember>& member);
    // Opens the members page of the shown member's space on the web; nothing without one.
    void manageButtonSelected();

    // The source of avatars; null: the shared image store. Not owned.
    void setImageSource(ImageLoading* source);

    std::shared_ptr<ScopeMember> member() const { return member_; }
    const std::vector<std::shared_ptr<KitMember>>& kits() const { return kits_; }
    VQBorderView* infoContainer() const { return infoContainer_; }
    VQImageView* avatarImageView() const { return avatarImageView_; }
    QLabel* nameField() const { return nameField_; }
    VQButton* manageButton() const { return manageButton_; }
    int infoHeight() const { return infoHeight_; }

    int numberOfSections(InspectorListView& list) override;
    int numberOfRows(InspectorListView& list, int section) override;
    CollectionCell* cellForRow(InspectorListView& list, IndexPath path) override;
    int rowHeight(InspectorListView& list, IndexPath path, int width) override;
    QMargins sectionInsets(InspectorListView& list, int section) override;
    int supplementaryHeight(InspectorListView& list, Supplementary kind, int section) override;
    CollectionCell* supplementaryView(InspectorListView& list, Supplementary kind, int section) override;
    std::set<IndexPath> shouldSelect(InspectorListView& list, const std::set<IndexPath>& proposed) override;
    void didSelect(InspectorListView& list, const std::set<IndexPath>& selected) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutInfo();

    std::shared_ptr<ScopeMember> member_;
    std::vector<std::shared_ptr<KitMember>> kits_;
    int infoHeight_ = kInfoHeight;
    VQBorderView* infoContainer_;
    VQImageView* avatarImageView_;
    QLabel* nameField_;
    VQButton* manageButton_;
};

}  // namespace plimo::app
