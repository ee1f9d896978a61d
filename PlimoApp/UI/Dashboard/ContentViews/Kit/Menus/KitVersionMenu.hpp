// The pop-up list under a kit page's version button: the kit's shared draft
// ("Shared Draft", with "Create version" for editors) and its released versions
// newest first under a "Versions" header, the shown version checked. With two or
// more releases the kit's recommended one reads " (recommended)". While there is
// no release an editor sees a short explanation of versions instead; while there
// are releases the header links to the kit's version history. A choice goes to
// the delegate and closes the enclosing menu; the two web links leave it open.
//
// The rows are widgets in a scroll area whose height follows its content, 40 to
// 300 points, scrolling beyond. The draft, releases and permissions are read when
// the menu is made; it does not follow the kit while open. GUI thread only.
#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "PlimoCore/Utilities/StyledText.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuContentController.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"
#include "PlimoApp/UI/CollectionViewCells/BasicHeaderView.hpp"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace plimo {
class KitVersion;
class ScopeKit;
}  // namespace plimo

namespace plimo::app {

class KitVersionMenu;
class VQButton;
class VQImageView;

class KitVersionMenuDelegate {
public:
    virtual ~KitVersionMenuDelegate() = default;
    virtual void kitVersionMenuDidSelect(KitVersionMenu& menu, const std::shared_ptr<KitVersion>& version) = 0;
};

// One row of the version menu: a 16-point mark 12 from the left, the title beside
// it, and a button 12 from the right; a line along the bottom unless told not to.
class VersionPickerCell : public QWidget {
    Q_OBJECT

public:
    explicit VersionPickerCell(QWidget* parent = nullptr);

    QLabel* label() const { return label_; }
    VQButton* button() const { return button_; }
    VQImageView* imageView() const { return imageView_; }
    // The image name shown ("checkmark", "version"), empty for none.
    const QString& imageName() const { return imageName_; }
    void setImageName(const QString& name);
    bool drawBorder() const { return drawBorder_; }
    void setDrawBorder(bool draw);
    bool isHighlighted() const { return highlighted_; }

signals:
    void clicked();
    void buttonSelected();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* label_;
    VQButton* button_;
    VQImageView* imageView_;
    QString imageName_;
    bool drawBorder_ = true;
    bool highlighted_ = false;
};

class KitVersionMenu : public QWidget, public MenuContentController {
    Q_OBJECT

public:
    static constexpr int kWidth = 260;
    static constexpr int kDraftRowHeight = 50;
    static constexpr int kVersionRowHeight = 36;
    static constexpr int kExplanationRowHeight = 224;
    static constexpr int kHeaderHeight = 24;
    static constexpr int kMinimumHeight = 40;
    static constexpr int kMaximumHeight = 300;

    // `version`: the one the kit page shows (none: the user's chosen version of the
    // kit, else the kit's recommended one).
    KitVersionMenu(std::shared_ptr<ScopeKit> kit, const std::shared_ptr<KitVersion>& version,
                   KitVersionMenuDelegate* delegate, QWidget* parent = nullptr);
    ~KitVersionMenu() override;

    // The list's height before its rows are measured: 40 per release, 40 to 300.
    static int initialListHeight(std::size_t releaseCount);
    // The explanation shown to editors while the kit has no release.
    static StyledText versioningMessage();

    const std::shared_ptr<ScopeKit>& kit() const { return kit_; }
    const std::shared_ptr<KitVersion>& draft() const { return draft_; }
    const std::vector<std::shared_ptr<KitVersion>>& versions() const { return versions_; }
    std::int64_t currentVersion() const { return currentVersion_; }

    VersionPickerCell* draftCell() const { return draftCell_; }
    const std::vector<VersionPickerCell*>& versionCells() const { return versionCells_; }
    QLabel* explanationLabel() const { return explanation_; }
    BasicHeaderView* header() const { return header_; }
    QScrollArea* scrollArea() const { return scrollArea_; }
    // The list's current height and whether it scrolls.
    int listHeight() const;
    bool scrolls() const;

    // Chooses `version` as a click on its row does.
    void choose(const std::shared_ptr<KitVersion>& version);

private:
    void openVersionHistory();
    void openReleasePage();
    void fitHeight();

    std::shared_ptr<ScopeKit> kit_;
    std::shared_ptr<KitVersion> draft_;
    std::vector<std::shared_ptr<KitVersion>> versions_;
    std::int64_t currentVersion_ = 0;
    KitVersionMenuDelegate* delegate_;
    QScrollArea* scrollArea_;
    QWidget* list_;
    QVBoxLayout* rows_;
    VersionPickerCell* draftCell_ = nullptr;
    std::vector<VersionPickerCell*> versionCells_;
    QLabel* explanation_ = nullptr;
    BasicHeaderView* header_ = nullptr;
};

}  // namespace plimo::app
