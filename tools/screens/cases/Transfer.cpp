// Screen cases of moving items in and out: the duplicate alerts of an import (with
// and without "Apply to all"), the copy toasts, the preview of an item whose file
// cannot be shown (its type's icon, name and size, with the status markers), the
// colour panel and the export dialog's format list.
#include <QComboBox>
#include <QStandardItemModel>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/ColorPicker/VQColorPicker.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalController.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/Toast.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/UI/Dashboard/AssetExportPanel.hpp"
#include "PlimoApp/UI/Dashboard/ContentPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/ColorPanel.hpp"
#include "PlimoApp/UI/Dashboard/DashboardImports.hpp"
#include "PlimoApp/UI/Dashboard/PreviewView.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {
namespace {

// The attribute is set before show(), so the root counts as visible and its children are laid out
// and polished as on a screen, yet no window appears. The caller owns the root, and with it every
// widget parented to it.
std::unique_ptr<QWidget> transferRoot(QSize size) {
    auto root = std::make_unique<QWidget>();
    root->resize(size);
    // The runner renders with DrawChildren alone, which leaves a widget's background out unless
    // the widget fills it itself.
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, style::lightFillColor());
    root->setPalette(palette);
    root->setAttribute(Qt::WA_DontShowOnScreen);
    root->show();
    return root;
}

// An item of a new asset of `type` named `name`, in the screens' own library.
std::shared_ptr<Item> transferItem(const std::string& name, AssetType type, bool synced) {
    // Made on the first call and kept until the program exits, so items inserted for one case are
    // still in the context when later cases run.
    static std::shared_ptr<Session> session = makeScreensSession();
    ObjectContext& context = *session->mainMOC();
    auto asset = context.insertNewObject<Asset>(std::string(Asset::entityName));
    asset->setName(name);
    asset->setType(rawValue(type));
    asset->setFileSize(182'400);
    auto item = context.insertNewObject<Item>(std::string(Item::entityName));
    item->setItemType(ItemType::asset);
    item->setAsset(asset);
    // An item that is not synced keeps its last sync unset, which is what sets the waiting-to-sync
    // preview apart.
    if (synced) {
        // The system clock may tick finer than microseconds, and such a time point does not
        // convert implicitly.
        item->setLastSync(std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
    }
    return item;
}

// The flag only changes the number passed to warningAlert: 0 for true, and 2, the count of items
// added to the job, for false.
std::unique_ptr<QWidget> importAlert(bool applyToAll) {
    auto root = transferRoot({640, 260});
    AssetImport job;
    job.addItem(ColorValue(1, 0.38, 0.38, 1));
    job.addItem(ColorValue(0.2, 0.4, 1, 1));
    job.processedItems();
    // Same name as the stored item below. The warning is still built by hand, so the case does not
    // rest on the job finding the match.
    job.importItems().front()->name = "Logo";
    const std::vector<std::shared_ptr<Item>> matches{transferItem("Logo", AssetType::png, true)};
    AlertController* alert = DashboardImports::warningAlert(
        job, applyToAll ? 0 : 2,
        AssetImport::ImportWarning{AssetImport::ImportWarning::Kind::nameMatch, job.importItems().front(), matches},
        [](AssetImport::ImportErrorResponse, bool) {});
    // From here the root deletes the alert. Reparenting also hides a widget, hence the explicit
    // show() further down.
    alert->setParent(root.get());
    alert->panel()->setBackgroundColor(Qt::white);
    alert->present(nullptr);  // lays the buttons out; shows nothing without a host
    // The height is read only after present() has laid the buttons out; earlier the size hint
    // would not count them.
    alert->setGeometry(16, 16, 520, alert->sizeHint().height());
    alert->show();
    return root;
}

std::unique_ptr<QWidget> copyToasts() {
    auto root = transferRoot({900, 120});
    // Installed before the first toast is shown, so the picture depends on steps taken by hand and
    // not on how fast the machine runs.
    UIClock::install(std::make_unique<ManualClock>());
    int x = 0;
    for (const char* text : {"Copied 'Logo'", "Copied 'Brand Red' - FF6161", "Downloading...", "Preview unavailable"}) {
        auto* host = new QWidget(root.get());
        // Four hosts of 225 start at 0, 225, 450 and 675 and so fill the root's width of 900.
        host->setGeometry(x, 0, 225, 120);
        host->show();
        auto* toast = new Toast(QString::fromUtf8(text));
        toast->show(host, 3);
        x += 225;
    }
    // 0.5 in steps of 0.02 makes 25 steps, well short of the 3 given to show(). The cast holds
    // only while the manual clock is installed, so this comes before the reset.
    static_cast<ManualClock&>(UIClock::current()).advanceInSteps(0.5, 0.02);
    UIClock::install(nullptr);
    return root;
}

// A page whose rows are the given items, previewing the first.
class TransferScreenPage : public ContentPage {
public:
    // The row number is the index into items_, so model and vector must keep the same order and
    // length. The loop reads items_ because the parameter has already been moved from.
    explicit TransferScreenPage(std::vector<std::shared_ptr<Item>> items) : items_(std::move(items)) {
        for (std::size_t row = 0; row < items_.size(); ++row) {
            model_.appendRow(new QStandardItem(QString::number(row)));
        }
        grid()->setModel(&model_);
        setTitle(QStringLiteral("Icons"));
    }
    // With one item, row 0 gives that item and row 1 gives nullopt.
    std::optional<Selectable> object(const QModelIndex& index) const override {
        if (index.row() >= static_cast<int>(items_.size())) {
            return std::nullopt;
        }
        return Selectable{Selectable::Kind::item, nullptr, nullptr, items_[static_cast<std::size_t>(index.row())], {}};
    }
    QStandardItemModel& model() { return model_; }

private:
    std::vector<std::shared_ptr<Item>> items_;
    QStandardItemModel model_;
};

// Here the page itself is the returned root, so it sets its own size and off-screen attribute
// instead of going through transferRoot.
std::unique_ptr<QWidget> preview(AssetType type, bool synced) {
    auto page = std::make_unique<TransferScreenPage>(
        std::vector<std::shared_ptr<Item>>{transferItem("Mystery file", type, synced)});
    page->resize(900, 560);
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->show();
    auto* view = new PreviewView(*page);
    view->open(page->model().index(0, 0));
    return page;
}

std::unique_ptr<QWidget> colorPanel() {
    auto root = transferRoot({600, 560});
    // The picker is shared, so the colour is set before the panel is built and stays set after
    // this case. 255, 97, 97 is FF6161 in hex, as in the toast text.
    VQColorPicker::shared()->setColor(QColor(255, 97, 97));
    auto* panel = new ColorPanel();
    auto* modal = new ModalController();
    UIClock::install(std::make_unique<ManualClock>());
    modal->present(panel, root.get());
    // 50 steps of 0.02 let the modal's presentation move on before the picture is taken.
    static_cast<ManualClock&>(UIClock::current()).advanceInSteps(1, 0.02);
    UIClock::install(nullptr);
    return root;
}

std::unique_ptr<QWidget> exportDialog() {
    std::shared_ptr<Item> item = transferItem("Logo", AssetType::svg, true);
    item->asset()->setIsDownloaded(true);
    auto root = transferRoot({760, 520});
    AssetExportPanel* panel = AssetExportPanel::make(item->asset(), root.get());
    // Qt ignores a change of modality on a visible window, so this must come before show().
    panel->setWindowModality(Qt::NonModal);
    panel->setDirectory(QStringLiteral("/tmp"));
    // As a plain child the panel is drawn into the root's picture; render() skips children that
    // are windows of their own. Changing the flags hides the widget, so show() has to follow, and
    // the geometry is then relative to the root.
    panel->setWindowFlags(Qt::Widget);
    panel->setGeometry(0, 0, 760, 520);
    panel->show();
    if (auto* formats = panel->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        formats->setCurrentIndex(0);
    }
    return root;
}

// Registration happens during static initialisation, but the factories run only when the runner
// calls them, once the QApplication that widgets need exists. The runner resizes each root to the
// size given here, so keep it equal to the size in the factory. Area and name form the picture's
// path, so a name used twice in one area would overwrite the first picture.
const ScreenCaseRegistrar kTransferCases({
    {QStringLiteral("Dashboard"),
     QStringLiteral("import-name-match-apply-to-all"),
     {640, 260},
     [] { return importAlert(true); }},
    {QStringLiteral("Dashboard"),
     QStringLiteral("import-name-match-last-item"),
     {640, 260},
     [] { return importAlert(false); }},
    {QStringLiteral("Dashboard"), QStringLiteral("copy-toasts"), {900, 120}, copyToasts},
    {QStringLiteral("Dashboard"),
     QStringLiteral("preview-unknown-type"),
     {900, 560},
     [] { return preview(AssetType::unknown, true); }},
    {QStringLiteral("Dashboard"),
     QStringLiteral("preview-waiting-to-sync"),
     {900, 560},
     [] { return preview(AssetType::skSymbol, false); }},
    {QStringLiteral("Dashboard"), QStringLiteral("color-panel"), {600, 560}, colorPanel},
    {QStringLiteral("Dashboard"), QStringLiteral("export-dialog"), {760, 520}, exportDialog},
});

}  // namespace
}  // namespace plimo::app::screens
