// What the kit's content pages share: the kit page that hosts them, the title bar
// buttons of a kit (the options button and "Share Kit"), and the full-page
// message a page shows when it has nothing to list. GUI thread only.
#pragma once

#include <QColor>
#include <QModelIndex>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/UI/Dashboard/MenuAction.hpp"

class QLabel;
class QMenu;
class QWidget;

namespace plimo {
class Asset;
class Item;
class KitVersion;
class ScopeKit;
}  // namespace plimo

namespace plimo::app {

class CellDelegate;
class CollectionCell;
class ContentPage;
class KitAccessController;
class KitController;

// Gives `page`'s grid the cells of kit items: a text style card for text styles and
// fonts, an asset cell ("AssetCell", the page as its delegate, renamable when
// `canEdit` says so) for other asset items, an inline note cell for headings and
// notes (editable when `canEdit` says so). `itemAt`
// names the item of a row (none: the cell `otherCell` names, when set, else no
// cell); `bind`, when set, finishes each cell's binding after the shared part (a
// page's own delegate and state, and the page's other cells).
CellDelegate* installKitItemCells(ContentPage& page, std::function<std::shared_ptr<Item>(const QModelIndex&)> itemAt,
                                  std::function<bool()> canEdit, std::function<void(CollectionCell&)> bind = nullptr,
                                  std::function<QString(const QModelIndex&)> otherCell = nullptr);

// openInBrowser opens `item`'s web page; copyShareLink copies its address.
void openOrCopyItemLink(MenuAction action, const std::shared_ptr<Item>& item);

// Makes `asset` the cover of `kit`; a banner says how it went.
void setKitCover(const std::shared_ptr<ScopeKit>& kit, const std::shared_ptr<Asset>& asset);

// The kit page whose content page `page` is (its page controller's parent), or null.
KitController* hostingKitController(const QWidget& page);

// The options button of a kit page ("overflow_vertical", 24 by 24): it pops the
// kit's menu (kitContextMenu) up at its bottom-left corner, for the kit and the
// version (none without `version`) read when pressed.
std::shared_ptr<Toolbar::Item> makeKitOptionsItem(std::function<std::shared_ptr<ScopeKit>()> kit,
                                                  std::function<std::shared_ptr<KitVersion>()> version = nullptr);
// The "Share Kit" button (96 by 24): opens the kit's sharing panel under it, or,
// for a kit with a sync error, the kit page's legacy local kit alert (which only a
// legacy local kit has).
std::shared_ptr<Toolbar::Item> makeShareKitItem(std::function<std::shared_ptr<ScopeKit>()> kit);
// The sharing panel of `kit` in a pop-up menu below `source`, right-aligned, over
// the dashboard (else `source`'s window). The panel lives as long as its menu.
KitAccessController* presentKitAccess(const std::shared_ptr<ScopeKit>& kit, QWidget* source);

// One full-page message: its image, title, message, optional detail and the
// title of its button (none: no button).
struct KitMessage {
    QString image;
    QString title;
    QString message;
    std::optional<QString> detail;
    std::optional<QString> buttonTitle;

    bool operator==(const KitMessage&) const = default;
};

// The notice bar along the bottom of a kit content page, blue unless given another
// colour: one white 11-point line, 12 in from the sides and 4 from the top and
// bottom, cut at its end when too long. The page places it with place() whenever
// it is resized.
class KitNoticeBar {
public:
    static constexpr int kHeight = 21;  // an 11-point line with 4 above and below

    KitNoticeBar(QWidget* page, const QString& objectName, const QString& text,
                 const std::optional<QColor>& color = std::nullopt);
    QWidget* view() const { return view_; }
    QLabel* label() const { return label_; }
    // Along the bottom of `page` from `left` to `right`, above its other children.
    void place(const QWidget& page, int right, int left = 0);

private:
    QWidget* view_;
    QLabel* label_;
    QString text_;
};

// The highest grid scale the kit pages' zoom reaches.
constexpr int kKitMaxDisplayScale = 6;
// Whether zoomIn or zoomOut can step the session's grid scale (1 to 6) now.
bool canStepGridScale(MenuAction action);

// Two zero-width spaces lead the texts of the editor's empty states.
inline const QString kZeroWidthLead = QStringLiteral("\u200B\u200B");

}  // namespace plimo::app
