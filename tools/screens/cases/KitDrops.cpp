// Screen cases of moving things into a kit and looking at them large: the kit
// navigator in the middle of a section drag (the insertion bar) and over a shaded
// drop target, the duplicate-or-reference question, the "Recently Deleted" page
// with items, empty and for a reader, and the preview cells (a translucent colour,
// "Downloading...", "Preview unavailable", a text file, an unknown file, a text style).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLayout>

#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/DuplicateOrReferencePrompt.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitTrashController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorColumn.hpp"
#include "PlimoApp/UI/Preview/FilePreviewView.hpp"
#include "PlimoApp/UI/Preview/ImagePreviewCell.hpp"
#include "PlimoApp/UI/Preview/TextStylePreviewCell.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {
namespace {

// Pages are resized to this and registered with it, so both follow a change made here.
const QSize kDropsPageSize{1120, 720};
// Shared in the same way by the preview cells and the file preview.
const QSize kPreviewCellSize{600, 400};

// "Brand Basics" with its draft of four sections; `trashed` colour assets in its trash.
struct DropsLibrary {
    // Also held by a list inside dropsLibrary(), so the session outlives this struct.
    std::shared_ptr<Session> session;
    std::shared_ptr<ScopeKit> kit;
    std::shared_ptr<KitVersion> draft;
    std::vector<std::shared_ptr<Item>> trashed;
};

// Kit id and version number are copied from the version, which must not be null, so the item
// always agrees with the version it is linked to. The asset gets an id, a name and a type only; a
// colour value has to be added with dropsColour().
std::shared_ptr<Item> dropsAsset(ObjectContext& context, const std::shared_ptr<KitVersion>& version,
                                 const std::string& id, AssetType type, const std::string& name) {
    auto asset = context.insertNewObject<Asset>(Asset::entityName);
    asset->setID("asset-" + id);
    asset->setName(name);
    asset->setType(std::string(rawValue(type)));
    auto item = context.insertNewObject<Item>(Item::entityName);
    item->setID(id);
    item->setKitID(version->kitID());
    item->setVersionNumber(version->versionNumber());
    item->setVersion(version);
    item->setType("asset");
    item->setStatus("active");
    item->setAsset(asset);
    return item;
}

// The item must already have its asset, because the colour is attached to that and not to the
// item.
void dropsColour(ObjectContext& context, const std::shared_ptr<Item>& item, const ColorValue& value) {
    auto colour = context.insertNewObject<Color>(Color::entityName);
    colour->setAsset(item->asset());
    colour->update(value);
}

// Each call makes a new session with its own objects, so cases can reuse ids such as "K1" and "T0"
// without meeting each other. Permissions and the number of trashed colours are what the cases
// vary; zero leaves the trash empty.
DropsLibrary dropsLibrary(const std::string& permissions, int trashed) {
    ensureScreensConfig();
    DropsLibrary made;
    made.session = makeScreensSession();
    ObjectContext& context = *made.session->mainMOC();
    auto space = makeScreensSpace(context, "S1", "Studio");
    made.kit = makeScreensKit(context, space, "K1", "Brand Basics");
    made.kit->setPermissions(permissions);
    made.draft = context.insertNewObject<KitVersion>(KitVersion::entityName);
    made.draft->setKitID("K1");
    made.draft->setVersionNumber(0);
    made.draft->setVersionIdentifier("0.0");
    made.draft->setScopeID("S1");
    made.draft->setStatus("active");
    // Postfix increment gives the four sections the orders 0, 1, 2 and 3 as they stand in the
    // list.
    double order = 0;
    for (const char* name : {"Logos", "Photography", "Colour & Type", "Design Tool"}) {
        auto section = context.insertNewObject<Section>(Section::entityName);
        // Joined from kit, version number and name, as in "K1-0-Logos", so two sections of the
        // same name would collide.
        section->setID(std::string("K1-0-") + name);
        section->setKitID("K1");
        section->setVersionNumber(0);
        section->setVersion(made.draft);
        section->setDisplayOrder(order++);
        section->setStatus("active");
        section->setName(name);
    }
    // The colours are used in turn by index modulo 3, so a fourth item would repeat the first. The
    // last one is half transparent.
    const ColorValue colours[] = {{0.93, 0.38, 0.18, 1}, {0.16, 0.35, 0.75, 1}, {0.2, 0.6, 0.4, 0.5}};
    for (int index = 0; index < trashed; ++index) {
        // Ids count from zero and names from one: three items become T0 to T2, called "Colour 1"
        // to "Colour 3".
        std::shared_ptr<Item> item = dropsAsset(context, made.draft, "T" + std::to_string(index), AssetType::color,
                                                "Colour " + std::to_string(index + 1));
        dropsColour(context, item, colours[index % 3]);
        // Replaces the "active" that dropsAsset() has set, so it has to come after that call.
        item->setStatus("trashed");
        made.trashed.push_back(item);
    }
    // A single save once version, sections and trashed items are all linked.
    context.save();
    // Callers hold the library in a local or a temporary that is gone before their page is drawn.
    // This list keeps every session until the program ends, growing by one per call.
    static std::vector<std::shared_ptr<Session>> kept;
    kept.push_back(made.session);
    return made;
}

// Returns a page that is shown and laid out, so callers can ask its column for frames and headers
// right away.
std::unique_ptr<KitController> dropsKitPage(const DropsLibrary& library) {
    auto page = std::make_unique<KitController>();
    page->resize(kDropsPageSize);
    page->setPageDescription(
        DashboardPageDescription::make(NavPoint::kit(library.kit, KitNavPoint::version(library.draft))));
    // Has to be set before show(). The page then counts as visible and gets its layout and show
    // events, but no window appears on the screen.
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->show();
    page->restoreState();
    // Delivers the events that showing and restoring have queued, before anything is measured.
    QCoreApplication::processEvents();
    // Forces the column's layout now; otherwise a frame read by the caller could still be the one
    // from before the layout.
    page->column()->content()->layout()->activate();
    return page;
}

std::unique_ptr<QWidget> reorderBar() {
    std::unique_ptr<KitController> page = dropsKitPage(dropsLibrary("view,edit,edit_content", 0));
    // No drag is simulated: the bar is placed directly at the frame of index 2, which is valid
    // because dropsKitPage() has activated the layout.
    page->column()->showInsertionBar(page->column()->sectionFrame(2));
    return page;
}

std::unique_ptr<QWidget> shadedTarget() {
    std::unique_ptr<KitController> page = dropsKitPage(dropsLibrary("view,edit,edit_content", 0));
    // Sets the header's state directly, again without any drag events.
    page->column()->headerAt(1)->setDropTarget(true);
    return page;
}

std::unique_ptr<QWidget> duplicateOrReference() {
    auto root = std::make_unique<QWidget>();
    root->resize(460, 200);
    // Makes the widget paint its background from the palette's Window colour, which is set just
    // below, so the white panel stands out against it.
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, style::fillColor());
    root->setPalette(palette);
    // Title and message come from the application's own prompt, but the three button titles are
    // written here and do not follow a change made elsewhere.
    const DuplicateOrReferencePrompt prompt = duplicateOrReferencePrompt();
    auto* alert = new AlertController(prompt.title, prompt.message);
    alert->addAction(QStringLiteral("Cancel"), AlertAction::Style::cancel);
    alert->addAction(QStringLiteral("Duplicate"), AlertAction::Style::defaultStyle);
    alert->addAction(QStringLiteral("Reference"), AlertAction::Style::primary);
    // From here the root owns the alert. Changing the parent also hides a widget, so the show()
    // further down is needed.
    alert->setParent(root.get());
    alert->panel()->setBackgroundColor(Qt::white);
    alert->panel()->setCornerRadius(2);
    alert->present(nullptr);
    // Placed after present(), so this position is the one that holds. The width is 460 less a
    // margin of 16 on each side, which makes 428.
    alert->setGeometry(16, 16, 428, alert->sizeHint().height());
    alert->show();
    // The height follows the alert with the same margins: a size hint of 180 would give a root of
    // 212.
    root->resize(460, alert->sizeHint().height() + 32);
    return root;
}

// The same sequence as dropsKitPage(): description, off-screen attribute, show, restore, then the
// queued events. The library is local, but its session is kept by dropsLibrary().
std::unique_ptr<QWidget> trashPage(const std::string& permissions, int trashed) {
    const DropsLibrary library = dropsLibrary(permissions, trashed);
    auto page = std::make_unique<KitTrashController>();
    page->resize(kDropsPageSize);
    page->setPageDescription(KitPageDescription::draftPage(library.kit, KitPageDescription::kKitTrash));
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->show();
    page->restoreState();
    QCoreApplication::processEvents();
    return page;
}

// The item is made by a function, not passed in, because it has to be inserted into the context of
// the library created here. The cell is sized and configured before it is told that it will be
// displayed.
template <typename Cell>
std::unique_ptr<QWidget> previewCell(const std::function<std::shared_ptr<Item>(const DropsLibrary&)>& make) {
    const DropsLibrary library = dropsLibrary("view", 0);
    auto cell = std::make_unique<Cell>();
    cell->resize(kPreviewCellSize);
    cell->configure(make(library));
    cell->aboutToDisplay();
    return cell;
}

std::unique_ptr<QWidget> filePreview(const QString& name, const QByteArray& bytes) {
    // The prefix keeps the file apart from others in the temporary directory. The name is fixed,
    // so a later run overwrites the file, and it is not removed afterwards.
    const QString path = QDir::temp().filePath(QStringLiteral("plimo-screens-") + name);
    QFile file(path);
    // If the file cannot be opened the view is still built, and shows whatever it makes of that
    // path.
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        file.close();  // on disk before the view reads it
    }
    auto view = std::make_unique<FilePreviewView>();
    view->resize(kPreviewCellSize);
    // The path leads to the prefixed file while the display name stays the short one, such as
    // "notes.txt".
    view->setPreviewItem(nullptr, PreviewItem{path.toStdString(), name});
    // The text view lays its lines out once shown.
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->show();
    QCoreApplication::processEvents();
    return view;
}

// An opacity of 0.45 lets whatever the cell draws behind the colour show through.
std::shared_ptr<Item> translucentColour(const DropsLibrary& library) {
    ObjectContext& context = *library.session->mainMOC();
    std::shared_ptr<Item> item = dropsAsset(context, library.draft, "C", AssetType::color, "Glass");
    dropsColour(context, item, {0.16, 0.35, 0.75, 0.45});
    return item;
}

// Only a name and a type, with no picture data attached, which is what the "Downloading..." case
// depends on.
std::shared_ptr<Item> remotePicture(const DropsLibrary& library) {
    return dropsAsset(*library.session->mainMOC(), library.draft, "P", AssetType::png, "Hero");
}

// Built by hand because dropsAsset() always attaches an asset. This item claims the type "asset"
// but has none, nor a version.
std::shared_ptr<Item> bareItem(const DropsLibrary& library) {
    auto item = library.session->mainMOC()->insertNewObject<Item>(Item::entityName);
    item->setID("BARE");
    item->setType("asset");
    return item;
}

// Unlike the inspector's text style case, no style object is added to the asset, only the type.
std::shared_ptr<Item> textStyle(const DropsLibrary& library) {
    return dropsAsset(*library.session->mainMOC(), library.draft, "TS", AssetType::textStyle, "Body");
}

// The preview rows name the cell class as template argument and pass the function that makes the
// item, so a new preview case needs only such a pair.
const ScreenCaseRegistrar registrar({
    {QStringLiteral("kitdrops"), QStringLiteral("navigator-reorder-bar"), kDropsPageSize, reorderBar},
    {QStringLiteral("kitdrops"), QStringLiteral("navigator-drop-target"), kDropsPageSize, shadedTarget},
    {QStringLiteral("kitdrops"), QStringLiteral("duplicate-or-reference"), QSize(460, 260), duplicateOrReference},
    {QStringLiteral("kitdrops"), QStringLiteral("trash-items"), kDropsPageSize,
     [] { return trashPage("view,edit,edit_content", 3); }},
    {QStringLiteral("kitdrops"), QStringLiteral("trash-empty"), kDropsPageSize,
     [] { return trashPage("view,edit,edit_content", 0); }},
    {QStringLiteral("kitdrops"), QStringLiteral("trash-reader"), kDropsPageSize, [] { return trashPage("view", 2); }},
    {QStringLiteral("kitdrops"), QStringLiteral("preview-colour"), kPreviewCellSize,
     [] { return previewCell<ImagePreviewCell>(translucentColour); }},
    {QStringLiteral("kitdrops"), QStringLiteral("preview-downloading"), kPreviewCellSize,
     [] { return previewCell<ImagePreviewCell>(remotePicture); }},
    {QStringLiteral("kitdrops"), QStringLiteral("preview-unavailable"), kPreviewCellSize,
     [] { return previewCell<ImagePreviewCell>(bareItem); }},
    {QStringLiteral("kitdrops"), QStringLiteral("preview-text-style"), kPreviewCellSize,
     [] { return previewCell<TextStylePreviewCell>(textStyle); }},
    {QStringLiteral("kitdrops"), QStringLiteral("preview-text-file"), kPreviewCellSize,
     [] {
         // A literal turns into a QByteArray up to its terminating null, so this text must not
         // contain one; the binary row below passes its length of 4 explicitly.
         return filePreview(QStringLiteral("notes.txt"),
                            "Brand notes\n\nUse the badge on light backgrounds only.\nKeep 16 px around the mark.\n");
     }},
    {QStringLiteral("kitdrops"), QStringLiteral("preview-unknown-file"), kPreviewCellSize,
     [] { return filePreview(QStringLiteral("archive.bin"), QByteArray("\x01\x02\x03\x04", 4)); }},
});

}  // namespace
}  // namespace plimo::app::screens
