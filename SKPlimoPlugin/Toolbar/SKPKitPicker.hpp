// The popover list in which the user chooses the kit a document connects to: the
// signed-in user's spaces from Plimo, one section per space, the connected kit
// checked and every other kit badged read-write or read-only. Main thread only.
#pragma once

#include <QPushButton>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SKPlimoPlugin/Core/SKPKit.hpp"
#include "SKPlimoPlugin/UIElements/SKPBorderView.hpp"
#include "SKPlimoPlugin/UIElements/SKPButton.hpp"
#include "SKPlimoPlugin/UIElements/SKPHoverView.hpp"

class QLabel;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;

namespace skp {

class SKPManager;

// One kit row: its name and badge ("sk_checkmark", "sk_read_write" or
// "sk_read_only") on a hover view, which turns blue under the pointer with the
// name and badge in white. A disabled row ignores the pointer and shows grey.
class SKPListItem : public SKPHoverView, private SKPHoverViewDelegate {
    Q_OBJECT
public:
    SKPListItem(SKPKit kit, QWidget* parent = nullptr);
    const SKPKit& kit() const { return kit_; }
    const std::string& badge() const { return badge_; }
    void setBadge(std::string badge);
    // The row's name and badge colour now.
    QColor textColor() const { return textColor_; }
    void click();

signals:
    void clicked();

protected:
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void hoverViewDidChangeHoverState(SKPHoverView& view, bool hovered) override;
    void applyEnabled();

    SKPKit kit_;
    std::string badge_;
    QColor textColor_;
};

// A space's title over its kits.
class SKPListHeaderView : public SKPBorderView {
    Q_OBJECT
public:
    explicit SKPListHeaderView(const QString& title, QWidget* parent = nullptr);
};

class SKPButtonFooterView;

class SKPButtonFooterViewDelegate {
public:
    virtual ~SKPButtonFooterViewDelegate() = default;
    virtual void buttonFooterViewDidSelectButton(SKPButtonFooterView& footer) = 0;
};

// A section footer with one button, 16 in from both sides; its owner sets which
// section it belongs to and hears of presses. (The kit picker shows none.)
class SKPButtonFooterView : public QWidget {
    Q_OBJECT
public:
    explicit SKPButtonFooterView(QWidget* parent = nullptr);

    SKPButton& button() { return *button_; }
    void setSection(int section) { section_ = section; }
    int section() const { return section_; }
    // Not owned; it must outlive the footer or be cleared first.
    void setDelegate(SKPButtonFooterViewDelegate* delegate) { delegate_ = delegate; }

private:
    void buttonSelected();

    SKPButton* button_;
    int section_ = 0;
    SKPButtonFooterViewDelegate* delegate_ = nullptr;
};

// The list is as high as its rows, from one space's title and kit up to 400
// points, and no higher than the room its owner gives it; beyond that it scrolls.
class SKPKitPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumListHeight = 52;
    static constexpr int maximumListHeight = 400;

    explicit SKPKitPicker(SKPManager& manager, QWidget* parent = nullptr);

    // Loads the spaces again; `connected` is the document's kit, checked in the list.
    void refresh(std::optional<SKPKit> connected);
    // Shows `spaces` (the "spaces" of a reply) as the list.
    void showSpaces(nlohmann::json spaces);
    bool loading() const;
    int listHeight() const;
    // The rows in list order, as {"space", "space_id", "kit_uuid", "name", "badge"}.
    nlohmann::json rows() const;
    // Clicks the row of that kit in that space; false when there is none.
    bool clickKit(const std::string& spaceID, const std::string& kitID);

    // The height the list takes for a content height.
    static int listHeightForContent(int contentHeight);
    // The most the list may take (the room its popover has), within the bounds above.
    void setRoom(int listHeight);

signals:
    // The list took its height for the rows just shown.
    void resized();

public:
    // The delegate: the kit the user chose (never the connected one).
    std::function<void(const SKPKit&)> didSelectKit;

private:
    void rowClicked(SKPListItem& item);

    SKPManager& manager_;
    std::optional<SKPKit> selectedKit_;
    nlohmann::json spaces_ = nlohmann::json::array();
    QProgressBar* activityIndicator_;
    QWidget* loadingView_ = nullptr;  // holds the indicator
    QScrollArea* collectionView_;
    QWidget* listContent_;
    QVBoxLayout* list_;
    std::uint64_t refreshes_ = 0;  // a late reply to an earlier refresh is dropped
    int room_ = maximumListHeight;
};

}  // namespace skp
