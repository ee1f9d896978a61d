// Screen cases of the kit pages: the insert panel at rest, with a raised tile, with
// its hint and in edit mode; its tiles' drag pictures; the full-page messages of the
// section page, the kit and version overviews and the recovered items; the kit
// settings panel.
#include <QLabel>
#include <QPainter>

#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/InsertPanel.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitMessageView.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitOrphansController.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitOverviewPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSectionPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitVersionOverview.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/KitSettingsController.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {
namespace {

// `raised` and `hint` act on different tiles, the second and the first, while `editing` switches
// the whole panel and `rest` changes nothing.
enum class PanelLook { rest, raised, hint, editing };

// The panel attached to a white page 240 wide, in one of its looks.
std::unique_ptr<QWidget> insertPanelCase(PanelLook look) {
    auto page = std::make_unique<VQView>();
    page->setBackgroundColor(Qt::white);
    page->resize(240, 560);
    // The page is the parent and deletes the panel. The callback accepts any arguments and does
    // nothing, so the panel needs no kit behind it.
    auto* panel = new InsertPanel(
        true, true, [](auto&&...) {}, page.get());
    panel->setPanelHidden(false);
    // Read for every look, so the panel must have at least one tile by now; the raised look needs
    // two.
    DragItemView* file = panel->tiles().front()->dragView();
    switch (look) {
    case PanelLook::rest: break;
    case PanelLook::raised: panel->tiles()[1]->dragView()->setFloating(true, false); break;
    case PanelLook::hint:
        // The hint look includes the raised one: the tile is lifted first, then its hint is
        // allowed to appear.
        file->setFloating(true, false);
        file->setHintHidden(false);
        break;
    case PanelLook::editing: panel->setEditing(true); break;
    }
    // The hint may be null, and then the picture shows the raised tile alone.
    if (look == PanelLook::hint && file->hint() != nullptr) {
        file->hint()->show();  // the case renders before the short reveal delay
    }
    return page;
}

// The six drag pictures side by side on a section's white, as they show under the
// pointer, drawn at the ratio the case is rendered at.
class DragPictures : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        // Taken from the device being painted on and passed to iconImage() along with the size, so
        // the ratio is not fixed in the code.
        const double ratio = painter.device()->devicePixelRatioF();
        // The growth counts twice, once for each edge. The registered size of 336 by 66 fits a
        // side of 42: six pictures and seven gaps of 12 make 252 + 84 = 336, and 12 + 42 + 12
        // makes 66. If either constant changes, the size in the registrar has to change with it.
        const int side = DragItemView::kSide + 2 * DragItemView::kDragGrowth;
        int x = 12;
        // The order here is the order from left to right; a seventh type would need 54 more in
        // width at a side of 42.
        for (const CatalogCreationType type :
             {CatalogCreationType::fileAsset, CatalogCreationType::colorAsset, CatalogCreationType::font,
              CatalogCreationType::textStyle, CatalogCreationType::heading, CatalogCreationType::inlineNote}) {
            painter.drawImage(QPointF(x, 12), iconImage(dragImageName(type), QSize(side, side), ratio));
            x += side + 12;
        }
    }
};

// The pages' messages come from their static functions and are drawn by a bare KitMessageView, so
// no page, kit or session has to be built. The reference may point to a temporary in the caller,
// which lives until this call returns.
std::unique_ptr<QWidget> messageCase(const KitMessage& message) {
    auto view = std::make_unique<KitMessageView>();
    view->resize(700, 480);
    view->configure(message);
    return view;
}

// Loading is a state of the view and not a KitMessage, so it cannot go through messageCase().
std::unique_ptr<QWidget> loadingCase() {
    auto view = std::make_unique<KitMessageView>();
    view->resize(700, 480);
    view->showLoading();
    return view;
}

// The controller gets a null pointer, so the name is written straight into its field instead of
// coming from a kit. No size is set here; the one wanted stands in the registrar's row.
std::unique_ptr<QWidget> settingsCase() {
    auto panel = std::make_unique<KitSettingsController>(nullptr);
    panel->nameField()->setText(QStringLiteral("Brand Basics"));
    return panel;
}

// KitOverviewPage::message() is dereferenced without a check, so a row may only pass arguments for
// which it yields a message. In the overview's two empty rows only the last flag differs, true for
// the editor and false for the reader. KitDrops.cpp also has a `registrar`; the unnamed namespaces
// keep them apart as long as the files are compiled separately.
const ScreenCaseRegistrar registrar({
    {QStringLiteral("kit"), QStringLiteral("insert-panel-rest"), QSize(240, 560),
     [] { return insertPanelCase(PanelLook::rest); }},
    {QStringLiteral("kit"), QStringLiteral("insert-panel-raised"), QSize(240, 560),
     [] { return insertPanelCase(PanelLook::raised); }},
    {QStringLiteral("kit"), QStringLiteral("insert-panel-hint"), QSize(240, 560),
     [] { return insertPanelCase(PanelLook::hint); }},
    {QStringLiteral("kit"), QStringLiteral("insert-panel-editing"), QSize(240, 560),
     [] { return insertPanelCase(PanelLook::editing); }},
    {QStringLiteral("kit"), QStringLiteral("insert-drag-pictures"), QSize(336, 66),
     [] { return std::make_unique<DragPictures>(); }},
    {QStringLiteral("kit"), QStringLiteral("section-empty-editor"), QSize(700, 480),
     [] { return messageCase(KitSectionPage::emptyMessage(true)); }},
    {QStringLiteral("kit"), QStringLiteral("section-empty-reader"), QSize(700, 480),
     [] { return messageCase(KitSectionPage::emptyMessage(false)); }},
    {QStringLiteral("kit"), QStringLiteral("kit-overview-permission-denied"), QSize(700, 480),
     [] { return messageCase(*KitOverviewPage::message(KitDisplayState::accessRevoked, true, true)); }},
    {QStringLiteral("kit"), QStringLiteral("kit-overview-deleted"), QSize(700, 480),
     [] { return messageCase(*KitOverviewPage::message(KitDisplayState::deleted, true, true)); }},
    {QStringLiteral("kit"), QStringLiteral("kit-overview-empty-editor"), QSize(700, 480),
     [] { return messageCase(*KitOverviewPage::message(KitDisplayState::active, false, true)); }},
    {QStringLiteral("kit"), QStringLiteral("kit-overview-empty-reader"), QSize(700, 480),
     [] { return messageCase(*KitOverviewPage::message(KitDisplayState::active, false, false)); }},
    {QStringLiteral("kit"), QStringLiteral("version-overview-add-a-section"), QSize(700, 480),
     [] { return messageCase(KitVersionOverview::message(true, true)); }},
    {QStringLiteral("kit"), QStringLiteral("version-overview-empty-kit"), QSize(700, 480),
     [] { return messageCase(KitVersionOverview::message(true, false)); }},
    {QStringLiteral("kit"), QStringLiteral("version-overview-version-deleted"), QSize(700, 480),
     [] { return messageCase(KitVersionOverview::message(false, false)); }},
    {QStringLiteral("kit"), QStringLiteral("version-overview-loading"), QSize(700, 480), loadingCase},
    {QStringLiteral("kit"), QStringLiteral("recovered-empty"), QSize(700, 480),
     [] { return messageCase(KitOrphansController::emptyMessage()); }},
    {QStringLiteral("kit"), QStringLiteral("kit-settings-without-cover"), QSize(460, 440), settingsCase},
});

}  // namespace
}  // namespace plimo::app::screens
