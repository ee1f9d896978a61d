// Screen cases of a space's kits: the kits list (wide and narrow with both
// sections, filtered, the two empty states), the create-kit panel, the drop
// overlay's verdicts, member rows under their header and colour swatches.
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QStandardItemModel>
#include <memory>
#include <vector>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/AppCustomizations/SearchItem.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/CollectionViewCells/ImageGridCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/MemberListCell.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/DropOverlay.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitsController.hpp"
#include "PlimoApp/UI/Dashboard/HomePageDescription.hpp"
#include "PlimoApp/UI/Menus/CreateKitController.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {
namespace {

// A space "Studio" in an in-memory library of its own, with `kits` by name; the
// first `favorites` of them starred. The session lives as long as the program.
std::shared_ptr<Scope> kitsLibrary(const std::vector<const char*>& kits, int favorites,
                                   const std::string& permissions) {
    // The session comes first because every object below is inserted into its main context. The
    // space has to exist before the kits, since each kit is created with `studio` as its owner.
    auto session = makeScreensSession();
    ObjectContext& context = *session->mainMOC();
    auto studio = makeScreensSpace(context, "1", "Studio");
    studio->setPermissions(permissions);
    int index = 0;
    for (const char* name : kits) {
        auto kit = makeScreensKit(context, studio, name, name);
        // Each kit gets a different member count, one more than its position: "Brand Basics" has 1
        // and "UI Library" has 5. A row that shows the wrong kit's count therefore stands out in
        // the picture.
        kit->setCount_members(index + 1);
        // With `favorites` at 2, indexes 0 and 1 are starred, so "Brand Basics" and "icons" are
        // favourites and the other three are not. With 0, no kit is starred.
        kit->setAccessIsFavorite(index < favorites);
        // The third kit carries a sync error so that one row has that state. With the names used
        // by `kitsPage` it is "Illustrations", which is also the kit that the "ill" search is
        // aimed at. A list of fewer than three kits has no such row.
        if (index == 2) {
            kit->setSyncErrorCode(SyncError::Code::permissionDenied);
        }
        ++index;
    }
    context.save();
    // Only the space is returned, so this static list is what keeps the session and its context
    // from being released when the function ends. Each call adds one entry and none is removed,
    // which lets several cases hold their own library side by side.
    static std::vector<std::shared_ptr<Session>> kept;
    kept.push_back(session);
    return studio;
}

// Builds the list page over a fresh library. `noKits` leaves the space empty, `search` filters the
// list, and `permissions` defaults to rights that include creating kits; the case without that
// right passes an empty string.
std::unique_ptr<QWidget> kitsPage(int width, int favorites, const QString& search, bool noKits = false,
                                  const std::string& permissions = "create_kit,manage_resources") {
    const std::vector<const char*> names{"Brand Basics", "icons", "Illustrations", "Marketing", "UI Library"};
    const std::shared_ptr<Scope> studio =
        kitsLibrary(noKits ? std::vector<const char*>{} : names, favorites, permissions);
    auto page = std::make_unique<KitsController>();
    page->resize(width, 720);
    page->setPageDescription(HomePageDescription::make(studio, HomePageDescription::kAllKits));
    // The attribute must be set before `show()`. Qt then treats the page as visible, with its
    // layouts and show events, but puts no window on the screen.
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->show();
    page->restoreState();
    // The handler is called by hand with the same text, so the filtering does not depend on
    // `setText` announcing the change. An empty search skips both calls and leaves the list as it
    // was loaded.
    if (!search.isEmpty()) {
        page->searchItem().setText(search);
        page->searchItemDidChangeText(page->searchItem(), search);
    }
    // One row is selected so that the picture includes the selected look. Filtered and empty lists
    // are left out, as they may have no row 1 to select.
    if (!noKits && search.isEmpty()) {
        page->grid()->selectionModel()->select(page->grid()->model()->index(1, 0), QItemSelectionModel::Select);
    }
    // Pending events are delivered first so that the grid is laid out again only after queued
    // work, such as posted layout requests, has been handled.
    QCoreApplication::processEvents();
    page->grid()->relayout();
    return page;
}

std::unique_ptr<QWidget> createPanel(const QString& name) {
    auto panel = std::make_unique<CreateKitController>(nullptr);
    // A plain child widget does not paint its own background, so both the fill flag and the white
    // Window colour are needed for the panel to appear on white.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);  // the modal's card
    panel->setPalette(palette);
    panel->field()->setText(name);
    return panel;
}

// `verdict` picks the state: 0 allowed, 1 no kit, 2 no permission, 3 access revoked. Another
// number leaves the overlay as constructed.
std::unique_ptr<QWidget> dropOverlay(int verdict) {
    auto page = std::make_unique<QWidget>();
    page->resize(700, 460);
    // The page is the overlay's parent and deletes it, so the raw pointer needs no owner here. The
    // page has no layout, which is why the overlay is given the page's rectangle explicitly.
    auto* overlay = new DropOverlay(page.get());
    overlay->setGeometry(page->rect());
    switch (verdict) {
    case 0:
        overlay->setAllowed(true);
        overlay->updateContent();
        break;
    case 1: overlay->showNoKitMessage(); break;
    case 2:
        // The refused state is set and built first, then the two labels are overwritten. In the
        // other order, `updateContent` could replace the texts meant for this case. Verdict 3
        // follows the same order.
        overlay->setAllowed(false);
        overlay->updateContent();
        overlay->titleLabel()->setText(QStringLiteral("You Don't Have\nPermission").toUpper());
        overlay->detailLabel()->setText(QStringLiteral("Ask a kit admin to update\nyour permission for this Kit"));
        break;
    case 3:
        overlay->setAllowed(false);
        overlay->updateContent();
        overlay->titleLabel()->setText(QStringLiteral("Kit unavailable").toUpper());
        overlay->detailLabel()->setText(QStringLiteral("You do not have access to this Kit"));
        break;
    default: break;
    }
    overlay->resize(overlay->size());
    return page;
}

// Draws the rows of `model` through `delegate`, one under the other.
class DelegateRows : public QWidget {
public:
    // `heights` needs an entry for each model row, because painting indexes it by row number
    // without a bounds check.
    DelegateRows(std::unique_ptr<QStandardItemModel> model, std::vector<int> heights)
        : model_(std::move(model)), heights_(std::move(heights)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        int top = 8;
        for (int row = 0; row < model_->rowCount(); ++row) {
            QStyleOptionViewItem option;
            // Rows keep a margin of 24 on both sides, so a width of 600 gives rows 552 wide. With
            // heights 24, 52, 52 and 52 the tops are 8, 44, 108 and 172, and the last row ends at
            // 224, inside the case's height of 240.
            option.rect = QRect(24, top, width() - 48, heights_[static_cast<std::size_t>(row)]);
            // Row 2 is drawn selected; in `memberRows` that is "Grace Hopper", as the header takes
            // row 0. The option is created anew in each pass, so the state does not carry over to
            // row 3.
            if (row == 2) {
                option.state |= QStyle::State_Selected;
            }
            delegate_.paint(&painter, option, model_->index(row, 0));
            top += option.rect.height() + 12;
        }
    }

private:
    std::unique_ptr<QStandardItemModel> model_;
    std::vector<int> heights_;
    MemberListCell delegate_;
};

std::unique_ptr<QWidget> memberRows() {
    auto model = std::make_unique<QStandardItemModel>();
    // The name is the item's display text, while the kind, email and role go under the delegate's
    // own data roles. The lambda holds `model` by reference, so it must not be called after the
    // model is moved away below.
    const auto add = [&](MemberListCell::RowKind kind, const QString& name, const QString& email, const QString& role) {
        auto* item = new QStandardItem(name);
        item->setData(static_cast<int>(kind), MemberListCell::kindRole);
        item->setData(email, MemberListCell::emailRole);
        item->setData(role, MemberListCell::roleRole);
        model->appendRow(item);
    };
    add(MemberListCell::RowKind::header, {}, {}, {});
    add(MemberListCell::RowKind::member, "Ada Lovelace", "ada@example.com", "Owner");
    add(MemberListCell::RowKind::member, "Grace Hopper", "grace@example.com", "Admin");
    add(MemberListCell::RowKind::member, "Alan Turing", "alan@example.com", "Limited Member");
    return std::make_unique<DelegateRows>(std::move(model), std::vector<int>{24, 52, 52, 52});
}

class Swatches : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        // The colours cover an opaque one, one at about half opacity (128 of 255), a fully
        // transparent one and black. Four cells of 50 fill the case's width of 200.
        const QColor colors[] = {QColor(255, 97, 97), QColor(85, 134, 255, 128), QColor(0, 0, 0, 0), Qt::black};
        int left = 0;
        for (const QColor& color : colors) {
            ImageGridCell cell;
            cell.applyLayoutAttributes(QRect(0, 0, 50, 50), false);
            cell.configure(color);
            // Each cell paints at its own origin and the painter is shifted instead. Without save
            // and restore the shifts would add up to 0, 50, 150 and 300, pushing the last swatch
            // out of view.
            painter.save();
            painter.translate(left, 0);
            cell.paint(painter);
            painter.restore();
            left += 50;
        }
    }
};

// Each entry gives a group, a name, a picture size and a function that builds the widget. The
// widgets are created when that function is called, not while this constant is initialised, which
// matters because Qt widgets need a running application object. Widths passed to `kitsPage` repeat
// the picture's width and should change together with it.
const ScreenCaseRegistrar kKitsCases({
    {QStringLiteral("kits"), QStringLiteral("list-1100-sections"), {1100, 720}, [] { return kitsPage(1100, 2, {}); }},
    {QStringLiteral("kits"), QStringLiteral("list-700-sections"), {700, 720}, [] { return kitsPage(700, 2, {}); }},
    {QStringLiteral("kits"), QStringLiteral("list-smallest-window"), smallestWindowPageSize(),
     [] { return kitsPage(smallestWindowPageSize().width(), 2, {}); }},
    {QStringLiteral("kits"),
     QStringLiteral("list-filtered"),
     {1100, 720},
     [] { return kitsPage(1100, 0, QStringLiteral("ill")); }},
    {QStringLiteral("kits"),
     QStringLiteral("list-no-kits-yet"),
     {1100, 720},
     [] { return kitsPage(1100, 0, {}, true); }},
    {QStringLiteral("kits"),
     QStringLiteral("list-no-kits-yet-no-right"),
     {1100, 720},
     [] { return kitsPage(1100, 0, {}, true, ""); }},
    {QStringLiteral("kits"),
     QStringLiteral("list-no-results"),
     {1100, 720},
     [] { return kitsPage(1100, 0, QStringLiteral("zzz")); }},
    {QStringLiteral("kits"), QStringLiteral("create-panel-empty"), {392, 220}, [] { return createPanel({}); }},
    {QStringLiteral("kits"),
     QStringLiteral("create-panel-named"),
     {392, 220},
     [] { return createPanel(QStringLiteral("Logos")); }},
    {QStringLiteral("kits"), QStringLiteral("drop-allowed"), {700, 460}, [] { return dropOverlay(0); }},
    {QStringLiteral("kits"), QStringLiteral("drop-no-kit"), {700, 460}, [] { return dropOverlay(1); }},
    {QStringLiteral("kits"), QStringLiteral("drop-no-permission"), {700, 460}, [] { return dropOverlay(2); }},
    {QStringLiteral("kits"), QStringLiteral("drop-revoked"), {700, 460}, [] { return dropOverlay(3); }},
    {QStringLiteral("kits"), QStringLiteral("member-rows"), {600, 240}, memberRows},
    {QStringLiteral("kits"), QStringLiteral("swatches"), {200, 50}, [] { return std::make_unique<Swatches>(); }},
});

}  // namespace
}  // namespace plimo::app::screens
