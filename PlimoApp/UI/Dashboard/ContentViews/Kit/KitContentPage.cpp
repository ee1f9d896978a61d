/*
 * Shared building blocks for pages that show a kit: the cells of its grid, link and cover actions,
 * toolbar items, the access panel, a notice bar and the test for grid zoom steps. The toolbar
 * items take functions instead of a kit and call them on each press, so they act on whatever the
 * page shows at that moment. Handlers that can outlive a widget hold it through a QPointer and
 * check it first. Results of a cover change come back later as banners, independent of the page
 * that asked.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitContentPage.hpp"

#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QWidget>
#include <algorithm>

#include "PlimoCore/Link.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"
#include "PlimoApp/PUIKit/NotificationController.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/Pasteboard/QtPasteboard.hpp"
#include "PlimoApp/UI/CollectionViewCells/AssetCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/InlineNoteCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/TextStyleCell.hpp"
#include "PlimoApp/UI/Dashboard/ContentPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/KitAccessController.hpp"
#include "PlimoApp/UI/Dashboard/ContextMenus.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"

namespace plimo::app {

// Starts at the parent, so the widget passed in is not itself a match. Returns null outside a
// KitController. The answer depends on where the widget sits now, so ask when it is needed rather
// than keeping it.
KitController* hostingKitController(const QWidget& page) {
    for (QWidget* up = page.parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (auto* kit = qobject_cast<KitController*>(up)) {
            return kit;
        }
    }
    return nullptr;
}

// Sets up two steps that must agree: the identifier picks the kind of cell for an index, and the
// configure step finds that kind again by its type. `itemAt` and `canEdit` are called unchecked
// and must be set; `bind` and `otherCell` may be empty.
CellDelegate* installKitItemCells(ContentPage& page, std::function<std::shared_ptr<Item>(const QModelIndex&)> itemAt,
                                  std::function<bool()> canEdit, std::function<void(CollectionCell&)> bind,
                                  std::function<QString(const QModelIndex&)> otherCell) {
    auto* cells = new CellDelegate(page.grid());
    AssetCell::registerIn(*cells);
    InlineNoteCell::registerIn(*cells);
    TextStyleCell::registerIn(*cells);
    cells->setIdentifierForIndex([itemAt, otherCell](const QModelIndex& index) {
        const std::shared_ptr<Item> item = itemAt(index);
        // An index without an item is the page's own cell, named by `otherCell`, or by an empty
        // identifier if there is none.
        if (!item) {
            return otherCell ? otherCell(index) : QString();
        }
        // Tested before the asset, so a supporting item gets the note cell whatever asset() would
        // return.
        if (isSupporting(item->itemType())) {
            return QString::fromLatin1(InlineNoteCell::kReuseIdentifier);
        }
        // An item whose asset is null falls through to the plain asset cell.
        const std::shared_ptr<Asset> asset = item->asset();
        return QString::fromLatin1(asset && asset->assetType() == AssetType::textStyle ? TextStyleCell::kReuseIdentifier
                                                                                       : AssetCell::kReuseIdentifier);
    });
    // The callbacks are stored in the delegate, so they hold the page weakly.
    QPointer<ContentPage> owner(&page);
    cells->setConfigure([itemAt, canEdit, bind, owner](CollectionCell& cell, const QModelIndex& index) {
        if (auto* asset = dynamic_cast<AssetCell*>(&cell)) {
            if (owner) {
                asset->setDelegate(owner.data());
            }
            // canEdit() is asked each time a cell is configured, so a change of rights shows only
            // once the cells are configured again.
            asset->configure(itemAt(index), canEdit());
        } else if (auto* text = dynamic_cast<InlineNoteCell*>(&cell)) {
            text->configure(itemAt(index), canEdit());
        } else if (auto* style = dynamic_cast<TextStyleCell*>(&cell)) {
            style->configure(itemAt(index), canEdit());
        }
        // Runs last and for other kinds of cell too, so a page can adjust what configure() has
        // just set.
        if (bind) {
            bind(cell);
        }
    });
    return cells;
}

void openOrCopyItemLink(MenuAction action, const std::shared_ptr<Item>& item) {
    if (!item) {
        return;
    }
    const Link link = Link::web(item);
    // Every action other than openInBrowser copies the link.
    if (action == MenuAction::openInBrowser) {
        (void)link.open();
    } else {
        (void)link.copy(QtPasteboard::general());
    }
}

void setKitCover(const std::shared_ptr<ScopeKit>& kit, const std::shared_ptr<Asset>& asset) {
    if (!kit || !asset) {
        return;
    }
    // The reply captures nothing of the page, so the page may close before it arrives.
    kit->updateCover(ScopeKit::CoverImageAction::usingAsset(asset->id()), [](Result<void> result) {
        // Banners are widgets: whatever thread the reply ends on, they are made on
        // the GUI thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [result = std::move(result)] {
                // The error is read only when the result is not ok.
                auto* banner = result.ok() ? new NotificationController(QStringLiteral("Kit cover updated"))
                                           : new NotificationController(QStringLiteral("Error"),
                                                                        toQString(result.error()->message));
                banner->setObjectName(QStringLiteral("kitCoverBanner"));
                banner->show(true);
            },
            Qt::AutoConnection);
    });
}

std::shared_ptr<Toolbar::Item> makeKitOptionsItem(std::function<std::shared_ptr<ScopeKit>()> kit,
                                                  std::function<std::shared_ptr<KitVersion>()> version) {
    auto* button = new VQButton;
    button->setObjectName(QStringLiteral("kitOptions"));
    button->apply(PMButtonStyle::secondary);
    button->setTitle(QString());
    button->setIcon(QStringLiteral("overflow_vertical"), QSize(24, 24));
    button->setFixedSize(24, 24);
    // The handler belongs to the item, which may outlive its button.
    QPointer<VQButton> pressed(button);
    return std::make_shared<Toolbar::Item>(
        button, QStringLiteral("options"),
        [kit = std::move(kit), version = std::move(version), pressed](Toolbar::Item&) {
            const std::shared_ptr<ScopeKit> shown = kit();
            if (!shown || !pressed) {
                return;
            }
            // The button owns the shown menu: a page that goes takes it along.
            QMenu* menu = kitContextMenu(shown, version ? version() : nullptr).release();
            // setParent() without flags would clear the menu's popup flags and embed it in the
            // button as an ordinary child.
            menu->setParent(pressed, menu->windowFlags());
            // Each press builds a new menu; without this, closed ones would pile up as children of
            // the button.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            // Opens with its top left at the button's lower left corner and returns at once,
            // unlike exec(), so the handler ends while the menu is still open.
            menu->popup(pressed->mapToGlobal(QPoint(0, pressed->height())));
        });
}

std::shared_ptr<Toolbar::Item> makeShareKitItem(std::function<std::shared_ptr<ScopeKit>()> kit) {
    auto* button = new VQButton;
    button->setObjectName(QStringLiteral("shareKit"));
    button->apply(PMButtonStyle::primary);
    button->setTitle(QStringLiteral("Share Kit"));
    button->setFixedSize(96, 24);
    QPointer<VQButton> pressed(button);
    return std::make_shared<Toolbar::Item>(button, QStringLiteral("share"),
                                           [kit = std::move(kit), pressed](Toolbar::Item&) {
                                               const std::shared_ptr<ScopeKit> shown = kit();
                                               if (!pressed || !shown) {
                                                   return;
                                               }
                                               // Clears the hover look by hand before an alert or
                                               // panel comes up.
                                               pressed->setHovered(false);
                                               // A kit that failed to sync cannot be shared yet: a legacy local kit is
                                               // offered its way into the cloud instead.
                                               if (shown->isRecovered()) {
                                                   // A recovered kit ends here in either case: outside
                                                   // a KitController there is no alert, and the access
                                                   // panel is not opened for it.
                                                   if (KitController* kitPage = hostingKitController(*pressed)) {
                                                       kitPage->showLegacyLocalKitAlert();
                                                   }
                                                   return;
                                               }
                                               presentKitAccess(shown, pressed);
                                           });
}

KitAccessController* presentKitAccess(const std::shared_ptr<ScopeKit>& kit, QWidget* source) {
    // The dashboard hosts the menu if there is one, otherwise the window of `source`, which
    // therefore must not be null.
    QWidget* in = DashboardController::current();
    if (in == nullptr) {
        in = source->window();
    }
    auto* panel = new KitAccessController(kit);
    auto* menu = new MenuController(panel);
    menu->present(source, in, MenuController::Option::below | MenuController::Option::alignRight);
    return panel;
}

// The label is created inside view_, so view_ has to be declared before label_ in the class. The
// full text is kept in text_ because the label may hold only a shortened form.
KitNoticeBar::KitNoticeBar(QWidget* page, const QString& objectName, const QString& text,
                           const std::optional<QColor>& color)
    : view_(new QWidget(page)), label_(new QLabel(text, view_)), text_(text) {
    view_->setObjectName(objectName);
    // Without this a child widget does not fill itself with its palette's window colour, and the
    // white text would stand on the page.
    view_->setAutoFillBackground(true);
    QPalette palette = view_->palette();
    palette.setColor(QPalette::Window, color.value_or(style::infoColor()));
    view_->setPalette(palette);
    QFont font;
    font.setPixelSize(11);
    label_->setFont(font);
    label_->setStyleSheet(QStringLiteral("color: white;"));
    // Starts hidden; place() only positions the bar, so showing it is up to the caller.
    view_->hide();
}

// Lays the bar along the page's bottom from `left` to `right`. From 0 to 624 the label is 600 wide
// with 12 free on each side. Call it again when the page's size changes: the text is cut afresh
// from text_, so a wider bar regains its words.
void KitNoticeBar::place(const QWidget& page, int right, int left) {
    view_->setGeometry(left, page.height() - kHeight, std::max(0, right - left), kHeight);
    const int width = std::max(0, right - left - 24);
    label_->setGeometry(12, 4, width, kHeight - 8);
    // Cut at the end, as a one-line label of the system would.
    label_->setText(label_->fontMetrics().elidedText(text_, Qt::ElideRight, width));
    view_->raise();
}

// Any action but zoomIn counts as zooming out. At scale 1 only zoomIn is possible, at
// kKitMaxDisplayScale only zooming out.
bool canStepGridScale(MenuAction action) {
    const int scale = Session::preferredDisplayScale();
    return action == MenuAction::zoomIn ? scale < kKitMaxDisplayScale : scale > 1;
}

}  // namespace plimo::app
