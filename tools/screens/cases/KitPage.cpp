// Screen cases of the kit page: the draft with a section opened on its headings and
// the insert header, a release with the " Legacy version" banner, the "Sync error"
// banner, a revoked kit, the loading bar's three states, the section menu for an
// editor and a reader, the version menu in its four shapes, a section's grid of
// pictures, colours, a heading and a note, and the recovered assets; in the area
// "textcells", a note at rest, selected and being edited beside a first and a later
// heading. Editing a section (the page beside a hidden dashboard that its menus
// and overlays answer to): the item menus (an empty section, a heading, two
// assets), the insertion bar beside an asset, above a heading and in an empty
// section, the released version's drop overlay, the "Press E to reorder" hint, and
// the replace overlay idle and with a file over it; the pictures drags of a
// heading, a note, a text style and a previewed file show. Each case has a library
// of its own in memory, kept for the program's run.
#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "Platform/Store/Predicate.hpp"
#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/KitMember.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/ItemType.hpp"
#include "PlimoCore/Models/Catalog/Search.hpp"
#include "PlimoCore/Models/Catalog/SearchResultContainer.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/AppCustomizations/LoadingBar.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/PUIKit/LoadingOverlay.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/PUIKit/VQSuggestionField.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/CollectionViewCells/AssetCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/InlineNoteCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/TextStyleCell.hpp"
#include "PlimoApp/UI/Dashboard/ContentPageTransfer.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSectionPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/KitAccessController.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/KitVersionMenu.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/ReplaceDropController.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Search/ScopeSearchPage.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardImports.hpp"
#include "PlimoApp/UI/Dashboard/DashboardPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/HomePageDescription.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorColumn.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorSectionHeader.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/PageNavigatorCell.hpp"
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {
namespace {

// Shared by kitPageCase, the editing window, the dashboard laid over it and the cases' entries
// below. A page resized to anything other than its registered size would be pictured in a frame
// that does not fit it, so change the size here and not in one user.
const QSize kKitPageScreenSize{1120, 720};
// Worked out while the program's static objects are built. It has to stay above the registrar in
// this file, since objects of one source file are initialised from top to bottom and the
// registrar's list copies this value.
const QSize kSmallestWindowPageSize = smallestWindowPageSize();

// "Brand Basics" in a space of its own with `releases` released versions beside its
// draft; the draft has three sections, "Logos" with two headings.
struct KitPageLibrary {
    // Copies of this struct share the same session and objects, as the pointers alone are copied.
    // spaceSearchPage uses that to describe a second kit in the same library.
    std::shared_ptr<Session> session;
    // Points at "K1". The two neighbour kits are reachable through the context but are not handed
    // back here.
    std::shared_ptr<ScopeKit> kit;
    // The version numbered 0, which is how the rest of this code tells the draft from a release.
    std::shared_ptr<KitVersion> draft;
    // In rising order, since the loop that makes them counts upwards: index 0 is version 1, so
    // front() is the oldest release. Empty when no releases were asked for.
    std::vector<std::shared_ptr<KitVersion>> releases;
    // The draft's section too. A release has its own "Logos", which sectionNamed looks up.
    std::shared_ptr<Section> logos;
    std::shared_ptr<Section> photography;  // the draft's
};

// Builds the objects from the top down, because a heading copies its ids from its section and a
// section from its version. `releases` counts the versions beside the draft: 0 still gives a
// draft, and 2 gives versions 0, 1 and 2. `useVersion` is the version number the kits are set to
// use, with 0 as the default.
KitPageLibrary kitPageLibrary(const std::string& permissions, int releases, std::int64_t useVersion = 0) {
    ensureScreensConfig();
    KitPageLibrary made;
    made.session = makeScreensSession();
    ObjectContext& context = *made.session->mainMOC();
    auto space = makeScreensSpace(context, "S1", "Studio");
    // Gives the three kits the same permissions and version in use. `permissions` is one
    // comma-separated string, passed on unsplit.
    const auto addKit = [&](const std::string& id, const std::string& name) {
        auto kit = makeScreensKit(context, space, id, name);
        kit->setPermissions(permissions);
        kit->setUseVersion(useVersion);
        return kit;
    };
    made.kit = addKit("K1", "Brand Basics");
    addKit("K2", "Icons");
    addKit("K3", "Illustrations");
    const auto addVersion = [&](std::int64_t number) {
        auto version = context.insertNewObject<KitVersion>(KitVersion::entityName);
        version->setKitID("K1");
        version->setVersionNumber(number);
        // The number 3 becomes "3.0". The draft's "0.0" is what the general form would give as
        // well.
        version->setVersionIdentifier(number == 0 ? "0.0" : std::to_string(number) + ".0");
        version->setScopeID("S1");
        version->setStatus("active");
        return version;
    };
    const auto addSection = [&](const std::shared_ptr<KitVersion>& version, const std::string& name, double order) {
        auto section = context.insertNewObject<Section>(Section::entityName);
        // The version number is part of the id because section names repeat in each version:
        // "Logos" is "K1-0-Logos" in the draft and "K1-1-Logos" in release 1. Without it the two
        // would share an id.
        section->setID(version->kitID() + "-" + std::to_string(version->versionNumber()) + "-" + name);
        section->setKitID(version->kitID());
        section->setVersionNumber(version->versionNumber());
        section->setVersion(version);
        section->setDisplayOrder(order);
        section->setStatus("active");
        section->setName(name);
        return section;
    };
    const auto addHeading = [&](const std::shared_ptr<Section>& section, const std::string& text, double order) {
        auto item = context.insertNewObject<Item>(Item::entityName);
        // Built on the section's id, so "Primary marks" in the draft is "K1-0-Logos-Primary marks"
        // and does not clash with the same heading in a release.
        item->setID(section->id() + "-" + text);
        item->setKitID(section->kitID());
        item->setVersionNumber(section->versionNumber());
        item->setVersion(section->version());
        item->setSection(section);
        item->setSectionID(section->id());
        item->setStatus("active");
        item->setType("heading");
        item->setContent(text);
        item->setDisplayOrder(order);
    };
    // The bound is inclusive, since number 0 is the draft and the releases start at 1. With
    // `releases` at 2 the body runs three times.
    for (std::int64_t number = 0; number <= releases; ++number) {
        std::shared_ptr<KitVersion> version = addVersion(number);
        std::shared_ptr<Section> logos = addSection(version, "Logos", 0);
        addHeading(logos, "Primary marks", 0);
        // The second heading sets the draft apart from the releases. The insertion bar scene also
        // looks it up by its text, so renaming it here means renaming it there.
        if (number == 0) {
            addHeading(logos, "Coming next", 1);
            made.draft = version;
            made.logos = logos;
        } else {
            made.releases.push_back(version);
        }
        std::shared_ptr<Section> photography = addSection(version, "Photography", 1);
        if (number == 0) {
            made.photography = photography;
        }
        addSection(version, "Colour & Type", 2);
    }
    // One save covers the whole library. Callers that insert more items afterwards save again
    // themselves, before they build their page.
    context.save();
    // A case hands back just its widget, and its KitPageLibrary ends with the function that made
    // it. This list holds a reference to the session past that point, so the objects a page shows
    // do not lose their session while the page is drawn. Nothing is removed from it, so memory
    // grows with the number of cases run.
    static std::vector<std::shared_ptr<Session>> kept;
    kept.push_back(made.session);
    return made;
}

// Takes the page to the state a case starts from: size and description first, then the show, then
// restoreState, then one round of events for what those steps posted. `shown` must belong to the
// kit in `library`. The caller owns the page and may go on navigating it, provided it runs the
// event loop again afterwards.
std::unique_ptr<KitController> kitPageCase(const KitPageLibrary& library, const std::shared_ptr<KitVersion>& shown) {
    auto page = std::make_unique<KitController>();
    page->resize(kKitPageScreenSize);
    page->setPageDescription(DashboardPageDescription::make(NavPoint::kit(library.kit, KitNavPoint::version(shown))));
    // Has to be set before show(). Qt then treats the widget as visible, so it is laid out and can
    // be drawn, but puts no window on the desktop.
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->show();
    page->restoreState();
    QCoreApplication::processEvents();
    return page;
}

// One release stands beside the draft, so the page is that of a kit which has been published
// before.
std::unique_ptr<QWidget> draftPage() {
    const KitPageLibrary library = kitPageLibrary("view,edit,edit_content", 1);
    return kitPageCase(library, library.draft);
}

// The draft on "Logos" with the pointer over "Photography" (and a heading's row):
// only the section shown is red, the row pointed at lies on a light grey ground.
std::unique_ptr<QWidget> hoveredNavigatorPage() {
    const KitPageLibrary library = kitPageLibrary("view,edit,edit_content", 1);
    std::unique_ptr<KitController> page = kitPageCase(library, library.draft);
    // The highlight is set on each header and not just turned on for one, so a header that was
    // highlighted before loses it.
    for (KitNavigatorSectionHeader* header : page->column()->sectionHeaders()) {
        // Compares the objects and not the names, because the release in this library has a
        // "Photography" as well.
        header->setHighlighted(header->section() == library.photography);
    }
    return page;
}

// Highlights a row the way the pointer would, without a mouse event. The last heading cell is
// taken, and a column without headings leaves the page as it is, since back() on an empty vector
// is undefined.
std::unique_ptr<QWidget> hoveredHeadingPage() {
    const KitPageLibrary library = kitPageLibrary("view,edit,edit_content", 1);
    std::unique_ptr<KitController> page = kitPageCase(library, library.draft);
    const std::vector<KitHeaderCell*> headings = page->column()->headingCells();
    if (!headings.empty()) {
        headings.back()->setHighlighted(true);
    }
    return page;
}

// The draft's "Logos" while a chosen folder is imported into it: the section is
// covered at once with the import's progress.
std::unique_ptr<QWidget> importProgressPage() {
    const KitPageLibrary library = kitPageLibrary("view,edit,edit_content", 1);
    std::unique_ptr<KitController> page = kitPageCase(library, library.draft);
    auto* section = dynamic_cast<KitSectionPage*>(page->contentPageController()->currentPage());
    // The cast gives null when the page on show is of another kind. The case then answers the
    // plain page instead of failing.
    if (section == nullptr) {
        return page;
    }
    // Time stands still on a ManualClock until it is advanced, so the overlay is pictured at the
    // same moment in each run. It goes in before the overlay is made, so that the overlay starts
    // on this clock.
    UIClock::install(std::make_unique<ManualClock>());
    LoadingOverlay* overlay = DashboardImports::showProgressOverlay(section);
    // A fixed state, 12 of 40 done in the `creating` phase, turned into words by the function that
    // belongs to the import itself. When that gives no text for a state, value_or leaves the label
    // empty.
    AssetImport::ProgressState state;
    state.kind = AssetImport::ProgressState::Kind::creating;
    state.completed = 12;
    state.total = 40;
    overlay->detailLabel()->setText(DashboardImports::progressDetail(state).value_or(QString()));
    // The cast is valid because the clock installed above is a ManualClock and nothing has
    // replaced it since. One frame interval is enough for one step of the animations, and the
    // clock is taken out again straight after.
    static_cast<ManualClock&>(UIClock::current()).advanceInSteps(1, AnimationEngine::kFrameInterval);
    UIClock::install(nullptr);
    return page;
}

// The draft's "Photography", inspector shown, in the page the smallest window leaves
// beside the dashboard's navigator: the toolbar keeps its items inside the bar, the
// filter narrows and the title gives way.
std::unique_ptr<QWidget> smallestWindowDraftPage() {
    const KitPageLibrary library = kitPageLibrary("view,edit,edit_content", 1);
    std::unique_ptr<KitController> page = kitPageCase(library, library.draft);
    // kitPageCase has already given the page the usual size, so this second resize is what narrows
    // it. It must match the size this case is registered with.
    page->resize(kSmallestWindowPageSize);
    page->goTo(SubNavPoint(KitNavPoint::section(library.photography)), false);
    QCoreApplication::processEvents();
    // Looked up after goTo and a round of events, so that it is the page of "Photography" and not
    // of the section the draft opened on.
    if (auto* section = dynamic_cast<KitSectionPage*>(page->contentPageController()->currentPage())) {
        section->setInspectorHidden(false, false);
    }
    QCoreApplication::processEvents();
    return page;
}

// Two releases with version 2 in use, while the page is given releases.front(), which is version
// 1. The release shown is thus older than the one the kit uses. Showing releases.back() would make
// the two the same.
std::unique_ptr<QWidget> legacyReleasePage() {
    const KitPageLibrary library = kitPageLibrary("view,edit,edit_content", 2, 2);
    return kitPageCase(library, library.releases.front());
}

std::unique_ptr<QWidget> syncErrorPage() {
    const KitPageLibrary library = kitPageLibrary("view,edit,edit_content", 0);
    // Set on the kit before the page is built, so the page finds the error when it first reads the
    // kit and no later change has to reach it.
    library.kit->setSyncErrorCode(SyncError::Code::legacyLocalKit);
    return kitPageCase(library, library.draft);
}

std::unique_ptr<QWidget> revokedPage() {
    // The kit is one its member could read before: the permission stays "view", and the access
    // status alone says that it was revoked.
    const KitPageLibrary library = kitPageLibrary("view", 0);
    library.kit->setAccessStatus("revoked");
    return kitPageCase(library, library.draft);
}

// Feeds the statuses to the page in the given order, through the same method a sync reports to.
// The order matters, since the bar's state is what the whole sequence leaves: "syncing" then
// "done" is a finished sync, "syncing" alone one still running.
std::unique_ptr<QWidget> barPage(const QStringList& statuses) {
    const KitPageLibrary library = kitPageLibrary("view,edit,edit_content", 0);
    std::unique_ptr<KitController> page = kitPageCase(library, library.draft);
    for (const QString& status : statuses) {
        page->handleSyncStatus(status);
    }
    // The picture shows the bar open, as it is before it closes.
    page->loadingBar()->setBarHeight(LoadingBar::kOpenHeight);
    return page;
}

// The bar after a refused sync, with the "Sync error" banner that explains it.
std::unique_ptr<QWidget> refusedSyncPage() {
    const KitPageLibrary library = kitPageLibrary("view,edit,edit_content", 0);
    std::unique_ptr<KitController> page = kitPageCase(library, library.draft);
    // The failure follows a "syncing", as it does in barPage. Unlike the plain "error" there, this
    // one carries a SyncFailure with a code and a message, which the banner needs for its
    // explanation.
    page->handleSyncStatus(QStringLiteral("syncing"));
    page->handleSyncStatus(QStringLiteral("error"),
                           KitController::SyncFailure{SyncError::Code::permissionDenied,
                                                      QStringLiteral("You no longer have access to this kit")});
    // Forced open last, after the statuses, so that nothing the page did to the bar's height while
    // handling them remains in the picture.
    page->loadingBar()->setBarHeight(LoadingBar::kOpenHeight);
    return page;
}

// Answers the menu and not the page. The permissions are the only thing that differs between an
// editor's menu and a reader's, as both are built for "Logos" of the same kind of draft.
std::unique_ptr<QWidget> sectionMenuCase(const std::string& permissions) {
    const KitPageLibrary library = kitPageLibrary(permissions, 0);
    std::unique_ptr<KitController> page = kitPageCase(library, library.draft);
    std::unique_ptr<QMenu> menu = page->makeSectionMenu(library.logos);
    // A menu takes its size when it is popped up, which does not happen here, so it is sized by
    // hand.
    menu->adjustSize();
    // The menu's actions answer to the page, which goes with the menu.
    page->hide();
    // Turns the ownership round: the menu becomes the page's Qt parent and deletes it with itself.
    // release() is needed because otherwise the unique_ptr would delete the page at the end of
    // this function, while the menu's actions still refer to it.
    page.release()->setParent(menu.get());
    return menu;
}

std::unique_ptr<QWidget> versionMenuCase(const std::string& permissions, int releases) {
    // With releases present version 2 is the one in use, so a caller that asks for any must ask
    // for at least two. With 3 releases that leaves one newer and one older than it; with none the
    // kit stays on 0.
    const KitPageLibrary library = kitPageLibrary(permissions, releases, releases > 0 ? 2 : 0);
    auto menu = std::make_unique<KitVersionMenu>(library.kit, library.draft, nullptr);
    return menu;
}

// A picture stored as the asset's downloaded PNG file, so the image store draws its
// thumbnail as it does for a synced file.
void storePicture(Asset& asset, int hue, bool wide) {
    // The two shapes give the grid different proportions to lay out: 480 by 240 is twice as wide
    // as high, 320 by 320 is square.
    QImage picture(wide ? QSize(480, 240) : QSize(320, 320), QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor::fromHsv(hue, 120, 235));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv(hue, 200, 150));
    // The margins are the same for both shapes, so the ellipse is 360 by 160 on the wide picture
    // and 200 by 240 on the square one.
    painter.drawEllipse(QRectF(picture.rect()).adjusted(60, 40, -60, -40));
    // Ended by hand, as the painter would otherwise still be active on the image when it is saved
    // below.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // An asset without a file path is left as it was: no size and no downloaded mark.
    // waitForThumbnails then has no reason to wait for its picture.
    const std::optional<std::filesystem::path> path = asset.fileURL();
    if (!path) {
        return;
    }
    std::filesystem::create_directories(path->parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // file is complete before the asset is marked as downloaded.
    std::ofstream(*path, std::ios::binary).write(png.constData(), png.size());
    asset.setWidth(static_cast<float>(picture.width()));
    asset.setHeight(static_cast<float>(picture.height()));
    // Set last, once the file exists. waitForThumbnails reads this mark to decide which cells owe
    // a thumbnail.
    asset.setIsDownloaded(true);
}

// Asset items in `section` (none: items that lost their section): four pictures,
// three colours and, in a section, a note.
void addAssetItems(const KitPageLibrary& library, const std::shared_ptr<Section>& section, double firstOrder) {
    ObjectContext& context = *library.session->mainMOC();
    // Keeps the ids of two calls on one library apart. "Wordmark" is "K1-0-Logos-Wordmark" in the
    // section and "recovered-Wordmark" without one, and kitSearchPage makes both. Two calls with
    // the same section, or two without any, would repeat their ids.
    const std::string prefix = section ? section->id() : std::string("recovered");
    double order = firstOrder;
    // Makes an asset and the item that places it in the kit, and answers the asset so that the
    // caller can add a file or a colour. The kit id and version come from `library.draft`, which
    // lets spaceSearchPage aim the same code at another kit by swapping that one pointer.
    const auto addItem = [&](const std::string& name, AssetType type) {
        auto asset = context.insertNewObject<Asset>(Asset::entityName);
        asset->setID(prefix + "-" + name);
        asset->setScopeID("S1");
        asset->setType(rawValue(type));
        asset->setName(name);
        auto item = context.insertNewObject<Item>(Item::entityName);
        item->setID(prefix + "-item-" + name);
        item->setKitID(library.draft->kitID());
        item->setVersionNumber(0);
        item->setVersion(library.draft);
        item->setStatus("active");
        item->setType(rawValue(ItemType::asset));
        // Counts on across the pictures, the colours and the note. Starting from 10, the pictures
        // take 10 to 13, the colours 14 to 16 and the note 17, all after the section's headings at
        // 0 and 1.
        item->setDisplayOrder(order++);
        item->setLastSync(Date(std::chrono::seconds(1)));  // synced: no upload badge
        // Without a section the item still belongs to the version but names no section, which is
        // what the page of recovered assets lists.
        if (section) {
            item->setSection(section);
            item->setSectionID(section->id());
        }
        item->setAsset(asset);
        item->setAssetID(asset->id());
        return asset;
    };
    const char* const pictures[] = {"Wordmark", "Monogram", "Lockup-wide", "Favicon"};
    // Each step adds 70 degrees and wraps at 360, so the four hues are 200, 270, 340 and 50.
    int hue = 200;
    for (const char* name : pictures) {
        // The name decides the shape: "Lockup-wide" contains "wide" and is drawn at 480 by 240,
        // the other three are square.
        storePicture(*addItem(name, AssetType::png), hue, std::string(name).find("wide") != std::string::npos);
        hue = (hue + 70) % 360;
    }
    const std::pair<const char*, ColorValue> colours[] = {
        {"Ink", ColorValue(0.12, 0.16, 0.3, 1)},
        {"Signal", ColorValue(0.95, 0.35, 0.25, 1)},
        {"Paper", ColorValue(1, 1, 1, 1)},
    };
    for (const auto& [name, value] : colours) {
        auto color = context.insertNewObject<Color>(Color::entityName);
        // A colour gets an asset and an item like a picture but no stored file. Its value lives in
        // the Color object tied to the asset, so the Color is linked first and then given its
        // value.
        color->setAsset(addItem(name, AssetType::color));
        color->update(value);
    }
    // The note goes into a section only. It has no asset, so code that goes by assets, such as the
    // space search below, passes over it.
    if (section) {
        auto note = context.insertNewObject<Item>(Item::entityName);
        note->setID(prefix + "-note");
        note->setKitID(library.draft->kitID());
        note->setVersionNumber(0);
        note->setVersion(library.draft);
        note->setSection(section);
        note->setSectionID(section->id());
        note->setStatus("active");
        note->setType(rawValue(ItemType::inlineNote));
        note->setContent(
            "Use the **primary** mark on light backgrounds.\n- keep one x-height clear\n- never stretch it");
        note->setDisplayOrder(order++);
        note->setLastSync(Date(std::chrono::seconds(1)));
    }
    context.save();
}

// Runs the event loop until the grids show asset cells and each one with a stored
// file shows its thumbnail, or 5 seconds pass: the grid lays out on the next turn
// and the image store decodes on its own queue.
void waitForThumbnails(QWidget& page) {
    // The limit keeps a picture that never decodes from holding up the whole run. When it expires
    // the function simply returns, and the case is drawn with what is there.
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        // Handles what is pending, for at most 50 ms, and comes back early if nothing is. The loop
        // is therefore a poll that looks at the cells again after each round.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // Both are counted afresh in each round, because cells come and go as the grid lays itself
        // out.
        int shown = 0;
        bool waiting = false;
        for (auto* grid : page.findChildren<FlowGridView*>()) {
            if (auto* cells = qobject_cast<CellDelegate*>(grid->itemDelegate())) {
                for (CollectionCell* cell : cells->visibleCells()) {
                    // Headings and notes are not counted. A page without asset cells would thus
                    // use up the whole five seconds, which is why cases built on headings alone
                    // call settleFor instead.
                    if (auto* asset = dynamic_cast<AssetCell*>(cell)) {
                        ++shown;
                        const std::shared_ptr<Item> item = asset->item();
                        // A colour has no stored file, so its cell counts as shown but is not
                        // waited for.
                        const bool stored = item && item->asset() && item->asset()->isDownloaded();
                        waiting = waiting || (stored && !asset->imageLoaded());
                    }
                }
            }
        }
        // Without the test on `shown` the first round could end the wait: before the grid has laid
        // out there are no cells, and so none that is waiting.
        if (shown > 0 && !waiting) {
            return;
        }
    }
}

std::unique_ptr<QWidget> sectionGridPage() {
    const KitPageLibrary library = kitPageLibrary("view,edit,edit_content", 0);
    // Added before the page is built, so the section already holds its items when the page first
    // reads it. Order 10 puts them below the two headings.
    addAssetItems(library, library.logos, 10);
    std::unique_ptr<KitController> page = kitPageCase(library, library.draft);
    waitForThumbnails(*page);
    return page;
}

std::unique_ptr<QWidget> recoveredAssetsPage() {
    const KitPageLibrary library = kitPageLibrary("view,edit,edit_content", 0);
    // The null section is what makes these items recovered ones. Order 0 is free to use, as they
    // share no section with the headings.
    addAssetItems(library, nullptr, 0);
    auto page = std::make_unique<KitController>();
    page->resize(kKitPageScreenSize);
    // The steps are those of kitPageCase with another destination: the description leads to the
    // orphaned items, where kitPageCase can lead to a version only. A change in the order there is
    // likely to be needed here too.
    page->setPageDescription(DashboardPageDescription::make(NavPoint::kit(library.kit, KitNavPoint::orphanedItems())));
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->show();
    page->restoreState();
    waitForThumbnails(*page);
    return page;
}

// `rest` has no branch of its own in notePage: the note is left untouched, while the other two act
// on it once its row exists.
enum class NoteLook { rest, selected, editing };

// "Logos" of the draft with its headings and a note between them, the note as `look` says.
std::unique_ptr<QWidget> notePage(NoteLook look) {
    const KitPageLibrary library = kitPageLibrary("view,edit,edit_content", 0);
    ObjectContext& context = *library.session->mainMOC();
    auto note = context.insertNewObject<Item>(Item::entityName);
    note->setID("note");
    note->setKitID("K1");
    note->setVersionNumber(0);
    note->setVersion(library.draft);
    note->setSection(library.logos);
    note->setSectionID(library.logos->id());
    note->setStatus("active");
    note->setType(rawValue(ItemType::inlineNote));
    // Covers the kinds of text a note can show: bold, a link, a bulleted list and, after an empty
    // line, a numbered one. The breaks are real newlines, on which the list marks depend to begin
    // a line.
    note->setContent(
        "Use the **primary** mark on light backgrounds, see [the guide](https://plimo.example/guide).\n"
        "- keep one x-height clear\n- never stretch it\n\n1. check the contrast\n2. export as SVG");
    // Between the headings at 0 and 1, so the note has a heading on each side.
    note->setDisplayOrder(0.5);
    note->setLastSync(Date(std::chrono::seconds(1)));
    context.save();
    std::unique_ptr<KitController> page = kitPageCase(library, library.draft);
    auto* section = dynamic_cast<KitSectionPage*>(page->contentPageController()->currentPage());
    // The grid lays its rows out again on the event loop's next turns.
    const auto settle = [] {
        // Runs for its full 300 ms even when nothing is left to do, as there is no single sign
        // here that the layout has finished.
        const QDeadlineTimer settled(300);
        while (!settled.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    };
    if (section != nullptr) {
        settle();
        // Asked for after the first settle, when the rows are in place, and used at once. A model
        // index is not meant to be kept while the event loop runs, since a new layout or fetch can
        // make it stale.
        const QModelIndex index = section->indexOf(*note);
        if (look == NoteLook::selected) {
            section->grid()->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        } else if (look == NoteLook::editing) {
            section->beginEditing(index, false);
        }
        // The second wait lets the selection or the editor reach the cell before the picture is
        // taken. It also runs for the note at rest, which does no harm there.
        settle();
    }
    return page;
}

// Runs the event loop for `milliseconds`: layouts, fades and slides on the program's clock.
void settleFor(int milliseconds) {
    // Has no early way out, unlike waitForThumbnails. Use it where there is nothing to test for,
    // and choose the time longer than the fade or slide that must be over.
    const QDeadlineTimer settled(milliseconds);
    while (!settled.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

// Looks among the active sections and answers the first match, or null when the name is missing.
// sectionEditingCase uses the result without a check, so the names it asks for must be among those
// kitPageLibrary gives to each version.
std::shared_ptr<Section> sectionNamed(const std::shared_ptr<KitVersion>& version, const std::string& name) {
    for (const std::shared_ptr<Section>& section : version->activeSections()) {
        if (section->name() == name) {
            return section;
        }
    }
    return nullptr;
}

// Decides three things in sectionEditingCase: what the library holds, which section is opened, and
// the last step before the picture. The three menu values answer a menu, the others the window, so
// a new value needs a place in the final switch and perhaps in the conditions at the top.
enum class SectionScene {
    emptyMenu,
    headingMenu,
    assetsMenu,
    barVertical,
    barHorizontal,
    barEmpty,
    releasedOverlay,
    reorderHint,
    editMode,
    replaceIdle,
    replaceFileOver,
};

// A section page of "Brand Basics" being edited, beside a hidden dashboard (its
// menus and overlays answer to one): "Logos" of the draft with its headings, pictures,
// colours and a note; "Photography" empty; or "Logos" of the release. The menu
// scenes answer the menu alone, the window going with it.
std::unique_ptr<QWidget> sectionEditingCase(SectionScene scene) {
    const bool released = scene == SectionScene::releasedOverlay;
    const KitPageLibrary library = kitPageLibrary("view,edit,edit_content", released ? 1 : 0);
    // Both of these scenes open "Photography", which kitPageLibrary leaves without items. The
    // waits for rows further down are skipped for them, as no row would ever arrive.
    const bool empty = scene == SectionScene::emptyMenu || scene == SectionScene::barEmpty;
    // The heading's menu needs no pictures, so that scene keeps a section of two headings and is
    // ready sooner.
    if (!empty && scene != SectionScene::headingMenu) {
        addAssetItems(library, library.logos, 10);
    }
    const std::shared_ptr<Section> section = released ? sectionNamed(library.releases.front(), "Logos")
                                             : empty  ? sectionNamed(library.draft, "Photography")
                                                      : library.logos;
    // The menus answer to the dashboard on show; the page itself stands alone.
    auto window = std::make_unique<QWidget>();
    // Made before the kit page, so that a dashboard exists when the page and its menus look for
    // one. The window becomes its parent and deletes it.
    DashboardController* dashboard = DashboardController::instantiate(library.session);
    dashboard->setParent(window.get());
    // A child that was not hidden by hand would appear together with the window when that is
    // shown. The replace scenes show it again later.
    dashboard->hide();
    std::unique_ptr<KitController> shown = kitPageCase(library, section->version());
    KitController* kit = shown.get();
    // Makes the window the page's owner and parent. Qt hides a widget that gets a new parent,
    // hence the second show() below.
    kit->setParent(window.get());
    kit->setGeometry(QRect(QPoint(), kKitPageScreenSize));
    window->resize(kKitPageScreenSize);
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    // The window already owns the page, so the unique_ptr has to let go of it here or the page
    // would be deleted twice. From now on `kit` is a plain pointer, valid as long as the window.
    shown.release()->show();
    QCoreApplication::processEvents();
    // kitPageCase opened the version, not a particular section. This step is what brings the empty
    // scenes to "Photography".
    kit->goTo(SubNavPoint(KitNavPoint::section(section)), false);
    QCoreApplication::processEvents();
    auto* page = dynamic_cast<KitSectionPage*>(kit->contentPageController()->currentPage());
    if (page == nullptr) {
        return window;
    }
    page->setInspectorHidden(true, false);
    // The page fetches its rows on the event loop's next turns.
    const QDeadlineTimer fetched(3000);
    // Ends as soon as the grid has a model and the page has items, and after three seconds at the
    // latest. The model is tested first because it may not be there yet.
    while (!empty && !fetched.hasExpired() && (page->grid()->model() == nullptr || page->items().empty())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // These pages have no asset cells, so waitForThumbnails would run to its limit for nothing.
    if (empty || scene == SectionScene::headingMenu) {
        settleFor(300);
    } else {
        waitForThumbnails(*window);
    }
    // The helpers below use the selection model without a check, so a page that never got its rows
    // is answered as it stands.
    if (!empty && page->grid()->selectionModel() == nullptr) {
        return window;
    }
    // Finds the first item that matches and answers its row, or an invalid index when there is
    // none. The items are asked for anew on each call, and the index is used straight away by the
    // callers.
    const auto rowOf = [page](const std::function<bool(const Item&)>& match) {
        const std::vector<std::shared_ptr<Item>> items = page->items();
        const auto found = std::find_if(items.begin(), items.end(), [&](const auto& item) { return match(*item); });
        return found == items.end() ? QModelIndex() : page->indexOf(**found);
    };
    const auto named = [](const std::string& name) {
        // The name is copied into the returned function, which outlives the call that made it.
        // Items without an asset, such as headings and the note, are ruled out before the name is
        // compared.
        return [name](const Item& item) { return item.asset() && item.asset()->name() == name; };
    };
    const auto heading = [](const Item& item) { return item.itemType() == ItemType::heading; };
    // With `adding` the earlier selection stays, without it the new row replaces it. Two assets
    // are therefore selected by a first call with false and a second with true.
    const auto select = [page](const QModelIndex& index, bool adding) {
        page->grid()->selectionModel()->select(
            index, adding ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
        QCoreApplication::processEvents();
    };
    // A drag of a file from the file manager over `at` (in the grid's viewport).
    auto* files = new QMimeData;
    // A drag event holds just a pointer to its data and does not delete it. The window as parent
    // keeps the data alive for as long as the page may look at it, and frees it in the end.
    files->setParent(window.get());
    files->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/logo.svg"))});
    // Plays the start of a drag and stops there. With no leave and no drop after it, the bar or
    // overlay that the page put up stays for the picture. Entering comes before the question about
    // the operation, as in a real drag.
    const auto dragOver = [page, files](const QPoint& at) {
        QDragMoveEvent move(at, Qt::CopyAction, files, Qt::LeftButton, Qt::NoModifier);
        page->draggingEntered(move);
        page->dragOperation(move);
        QCoreApplication::processEvents();
    };
    // Frees a menu from its window and turns the ownership round, as sectionMenuCase does. It
    // takes `window` by reference because it moves it away, so the caller must return its result
    // at once. Without a menu the window itself is the answer.
    const auto alone = [&window, page](QMenu* menu) -> std::unique_ptr<QWidget> {
        if (menu == nullptr) {
            return std::move(window);
        }
        // The hidden dashboard shows no page: the page answers, as the router asks the page on show first.
        for (QAction* action : menu->actions()) {
            // Plain actions and separators are not MenuItems and are left as they are, and so is
            // an item without a menu action.
            auto* item = qobject_cast<MenuItem*>(action);
            if (item != nullptr && item->menuAction()) {
                item->setEnabled(page->validateMenuAction(*item->menuAction(), *item));
            }
        }
        // The caller's unique_ptr owns the menu from here on. If the menu also deleted itself on
        // closing, it would be deleted twice.
        menu->setAttribute(Qt::WA_DeleteOnClose, false);
        // Must come before the window is hung below the menu, otherwise a menu inside the window
        // would become an ancestor of its own parent.
        menu->setParent(nullptr);
        menu->adjustSize();
        window->hide();
        // The actions still refer to the page inside the window, so the window lives on as a child
        // of the menu and is deleted with it.
        window.release()->setParent(menu);
        return std::unique_ptr<QWidget>(menu);
    };
    switch (scene) {
    case SectionScene::emptyMenu: return alone(page->backgroundContextMenu());
    case SectionScene::headingMenu: select(rowOf(heading), false); return alone(page->contextMenu());
    case SectionScene::assetsMenu:
        // The first call clears and selects, the second adds, so the menu is asked for with
        // exactly these two rows selected.
        select(rowOf(named("Wordmark")), false);
        select(rowOf(named("Monogram")), true);
        return alone(page->contextMenu());
    case SectionScene::barVertical:
        // Aimed 20 pixels right of the cell's middle, so the point lies on one side of the picture
        // and not on the line between its halves.
        dragOver(page->grid()->visualRect(rowOf(named("Monogram"))).center() + QPoint(20, 0));
        break;
    case SectionScene::barHorizontal: {
        // Takes the second heading, which has rows above it. The content is an optional, so it is
        // compared with an optional string, and a heading without content simply does not match.
        const QRect rows = page->grid()->visualRect(rowOf([](const Item& item) {
            return item.itemType() == ItemType::heading && item.content() == std::optional<std::string>("Coming next");
        }));
        // Two pixels below the top edge of the heading's row, halfway along it: still on the
        // heading, but close to the gap above it.
        dragOver(QPoint(rows.center().x(), rows.top() + 2));
        break;
    }
    case SectionScene::barEmpty:
    // No particular row is aimed at in these two, so a fixed point inside the grid will do.
    case SectionScene::releasedOverlay: dragOver(QPoint(200, 120)); break;
    case SectionScene::reorderHint:
        page->showReorderHint(1);
        // Long enough for the hint to have faded in before the picture.
        settleFor(700);
        break;
    case SectionScene::editMode:
        // However it began (Ctrl+E, or a drag held a moment), with its bar.
        page->enterEditMode();
        settleFor(300);
        break;
    case SectionScene::replaceIdle:
    case SectionScene::replaceFileOver:
        // The row is selected first, as it would be when someone picks it to be replaced. The
        // index is then looked up again for replaceAsset, because the event loop has run in
        // between.
        select(rowOf(named("Wordmark")), false);
        // The overlay covers the dashboard: here an empty layer over the page.
        dashboard->setGeometry(QRect(QPoint(), kKitPageScreenSize));
        dashboard->show();
        // The kit page was given to the window after the dashboard and so lies above it. Without
        // this the overlay would be hidden behind the page.
        dashboard->raise();
        page->replaceAsset(rowOf(named("Wordmark")));
        // Leaves the replace overlay as the dashboard's one visible part, so the page shows
        // through around it. Only direct children are touched, which keeps the overlay's own
        // widgets as they were. Without an overlay all of them are hidden.
        for (QWidget* child : dashboard->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            child->setVisible(child == page->replaceController());
        }
        settleFor(500);
        if (scene == SectionScene::replaceFileOver && page->replaceController() != nullptr) {
            // Enters the overlay with the same file data the insertion bar scenes use. The event
            // is handed over directly, and no drop follows, so the overlay stays in its state with
            // a file over it.
            QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, files, Qt::LeftButton, Qt::NoModifier);
            page->replaceController()->draggingEntered(enter);
            settleFor(300);
        }
        break;
    }
    return window;
}

// Each entry gives an area, a name, the size to draw at and the function that builds the widget.
// Builders that take arguments are wrapped in a lambda without captures, so nothing is built while
// the list itself is set up. The menus have sizes of their own, so an added menu entry may need a
// taller one.
const ScreenCaseRegistrar registrar({
    {QStringLiteral("textcells"), QStringLiteral("note-at-rest"), kKitPageScreenSize,
     [] { return notePage(NoteLook::rest); }},
    {QStringLiteral("textcells"), QStringLiteral("note-selected"), kKitPageScreenSize,
     [] { return notePage(NoteLook::selected); }},
    {QStringLiteral("textcells"), QStringLiteral("note-editing"), kKitPageScreenSize,
     [] { return notePage(NoteLook::editing); }},
    {QStringLiteral("kit"), QStringLiteral("section-grid-assets"), kKitPageScreenSize, sectionGridPage},
    {QStringLiteral("kit"), QStringLiteral("recovered-assets"), kKitPageScreenSize, recoveredAssetsPage},
    {QStringLiteral("kit"), QStringLiteral("page-draft"), kKitPageScreenSize, draftPage},
    {QStringLiteral("kit"), QStringLiteral("navigator-hovered-section"), kKitPageScreenSize, hoveredNavigatorPage},
    {QStringLiteral("kit"), QStringLiteral("navigator-hovered-heading"), kKitPageScreenSize, hoveredHeadingPage},
    {QStringLiteral("kit"), QStringLiteral("import-progress"), kKitPageScreenSize, importProgressPage},
    {QStringLiteral("kit"), QStringLiteral("page-draft-smallest-window"), kSmallestWindowPageSize,
     smallestWindowDraftPage},
    {QStringLiteral("kit"), QStringLiteral("page-legacy-release"), kKitPageScreenSize, legacyReleasePage},
    {QStringLiteral("kit"), QStringLiteral("page-sync-error"), kKitPageScreenSize, syncErrorPage},
    {QStringLiteral("kit"), QStringLiteral("page-revoked"), kKitPageScreenSize, revokedPage},
    {QStringLiteral("kit"), QStringLiteral("bar-updating"), kKitPageScreenSize,
     [] { return barPage({QStringLiteral("syncing")}); }},
    {QStringLiteral("kit"), QStringLiteral("bar-up-to-date"), kKitPageScreenSize,
     [] {
         return barPage({QStringLiteral("syncing"), QStringLiteral("done")});
     }},
    {QStringLiteral("kit"), QStringLiteral("bar-sync-failed"), kKitPageScreenSize,
     [] {
         // The same start as the finished sync but another end. No SyncFailure goes with it, so
         // this is the bar without a reason given, while refusedSyncPage gives one.
         return barPage({QStringLiteral("syncing"), QStringLiteral("error")});
     }},
    {QStringLiteral("kit"), QStringLiteral("bar-sync-refused-banner"), kKitPageScreenSize, refusedSyncPage},
    {QStringLiteral("kit"), QStringLiteral("section-menu-editor"), QSize(200, 170),
     [] { return sectionMenuCase("view,edit,edit_content"); }},
    {QStringLiteral("kit"), QStringLiteral("section-menu-reader"), QSize(200, 70),
     [] { return sectionMenuCase("view"); }},
    // The navigator's right-click menu, among the other menus.
    {QStringLiteral("menus"), QStringLiteral("navigator-section"), QSize(200, 170),
     [] { return sectionMenuCase("view,edit,edit_content"); }},
    {QStringLiteral("kit"), QStringLiteral("item-menu-empty-section"), QSize(160, 40),
     [] { return sectionEditingCase(SectionScene::emptyMenu); }},
    {QStringLiteral("kit"), QStringLiteral("item-menu-heading"), QSize(220, 200),
     [] { return sectionEditingCase(SectionScene::headingMenu); }},
    {QStringLiteral("kit"), QStringLiteral("item-menu-two-assets"), QSize(220, 320),
     [] { return sectionEditingCase(SectionScene::assetsMenu); }},
    {QStringLiteral("kit"), QStringLiteral("insertion-bar-vertical"), kKitPageScreenSize,
     [] { return sectionEditingCase(SectionScene::barVertical); }},
    {QStringLiteral("kit"), QStringLiteral("insertion-bar-horizontal"), kKitPageScreenSize,
     [] { return sectionEditingCase(SectionScene::barHorizontal); }},
    {QStringLiteral("kit"), QStringLiteral("insertion-bar-empty-section"), kKitPageScreenSize,
     [] { return sectionEditingCase(SectionScene::barEmpty); }},
    {QStringLiteral("kit"), QStringLiteral("released-version-overlay"), kKitPageScreenSize,
     [] { return sectionEditingCase(SectionScene::releasedOverlay); }},
    {QStringLiteral("kit"), QStringLiteral("reorder-hint"), kKitPageScreenSize,
     [] { return sectionEditingCase(SectionScene::reorderHint); }},
    {QStringLiteral("kit"), QStringLiteral("section-edit-mode"), kKitPageScreenSize,
     [] { return sectionEditingCase(SectionScene::editMode); }},
    {QStringLiteral("kit"), QStringLiteral("replace-overlay-idle"), kKitPageScreenSize,
     [] { return sectionEditingCase(SectionScene::replaceIdle); }},
    {QStringLiteral("kit"), QStringLiteral("replace-overlay-file-over"), kKitPageScreenSize,
     [] { return sectionEditingCase(SectionScene::replaceFileOver); }},
    {QStringLiteral("kit"), QStringLiteral("version-menu-editor-no-releases"), QSize(260, 300),
     [] { return versionMenuCase("view,edit,edit_content", 0); }},
    {QStringLiteral("kit"), QStringLiteral("version-menu-member"), QSize(260, 300),
     [] { return versionMenuCase("view", 0); }},
    {QStringLiteral("kit"), QStringLiteral("version-menu-three-releases"), QSize(260, 300),
     [] { return versionMenuCase("view,edit,edit_content,view_all_content", 3); }},
    {QStringLiteral("kit"), QStringLiteral("version-menu-nine-releases"), QSize(260, 300),
     [] { return versionMenuCase("view,edit,edit_content,view_all_content", 9); }},
});

// The kit search page of "Brand Basics" over the section grid's items, searched for `query`.
std::unique_ptr<QWidget> kitSearchPage(const std::string& query) {
    KitPageLibrary library = kitPageLibrary("view,edit,edit_content,manage_sharelinks", 0);
    // Two sets of the same names in one library, one in "Logos" and one without a section, so a
    // query is run over both kinds of items. Their ids differ by the prefix addAssetItems chooses.
    addAssetItems(library, library.logos, 10);
    addAssetItems(library, nullptr, 0);
    library.session->mainMOC()->save();
    std::unique_ptr<KitController> page = kitPageCase(library, library.draft);
    // The search is a place in the kit like a section is, so the page is led there with the query
    // as part of the destination. An empty query opens the search with nothing in its field.
    page->goTo(SubNavPoint(KitNavPoint::search(library.draft, query)), false);
    QCoreApplication::processEvents();
    return page;
}

// The sharing panel of "Brand Basics" with `members` members, public or not.
std::unique_ptr<QWidget> sharingPanel(const std::string& permissions, bool isPublic, int members) {
    KitPageLibrary library = kitPageLibrary(permissions, 0);
    ObjectContext& context = *library.session->mainMOC();
    if (isPublic) {
        // An access token on the kit is what marks it as public here. For a private kit the value
        // is left unset and not set to an empty text.
        library.kit->setValue("accessToken", Value(std::string("screens-token")));
    }
    const char* const names[] = {"Ada Lovelace", "Grace Hopper",  "Alan Kay",      "Barbara Liskov",
                                 "Ken Thompson", "Frances Allen", "Niklaus Wirth", "Edsger Dijkstra"};
    // Eight names are at hand and the index wraps, so a ninth member would repeat the first name
    // under a new id. With 3 members the ids are U0, U1 and U2.
    for (int at = 0; at < members; ++at) {
        auto account = context.insertNewObject<Account>(std::string(Account::entityName));
        account->setId("U" + std::to_string(at));
        account->setName(names[at % 8]);
        // Every second member has an email address, starting with the first, so the panel shows
        // rows with and without one. Of three members U0 and U2 have an address and U1 has none.
        if (at % 2 == 0) {
            account->setEmail("person" + std::to_string(at) + "@example.com");
        }
        auto member = context.insertNewObject<KitMember>(std::string(KitMember::entityName));
        member->setKit(library.kit);
        member->setAccount(account);
        // The first member is the administrator and the rest are collaborators, so a panel with
        // one member shows an administrator alone.
        member->setRole(at == 0 ? "admin" : "collaborator");
        member->setStatus("active");
    }
    context.save();
    auto panel = std::make_unique<KitAccessController>(library.kit);
    panel->adjustSize();
    return panel;
}

// How the space search is answered in a screen: not yet, with prepared matches,
// or with a failure.
enum class SpaceSearchReply { none, pending, matches, nothing, offline };

// The space search of "Studio": before anything was searched, or searched for
// "logo" and answered as `reply` says. The matches: eight in "Brand Basics" and,
// of 26 counted, the seven sent from "Icons".
std::unique_ptr<ScopeSearchPage> spaceSearchPage(SpaceSearchReply reply = SpaceSearchReply::none) {
    // Builds the matches first, then a page whose search is answered from them, so no server takes
    // part. The page is handed back by its own type because spaceSearchSuggestions goes on to use
    // its search field.
    KitPageLibrary library = kitPageLibrary("view", 0);
    std::vector<SearchResultContainer<KitVersion>> matches;
    if (reply == SpaceSearchReply::matches) {
        addAssetItems(library, library.logos, 10);
        // A copy that shares the session and the objects. Replacing its draft is enough to make
        // addAssetItems put the items into "K2", since that function takes the kit id and the
        // version from the draft.
        KitPageLibrary icons = library;
        icons.draft = library.session->mainMOC()->insertNewObject<KitVersion>(KitVersion::entityName);
        icons.draft->setKitID("K2");
        icons.draft->setVersionNumber(0);
        icons.draft->setVersionIdentifier("0.0");
        icons.draft->setScopeID("S1");
        icons.draft->setStatus("active");
        addAssetItems(icons, nullptr, 0);
        for (const KitPageLibrary* kit : {&library, &icons}) {
            std::vector<std::shared_ptr<Item>> found =
                Item::query(equal("version", kit->draft->objectID()), Item::defaultSortDescriptors());
            // Takes out what has no asset. In "Brand Basics" that removes the two headings and the
            // note and leaves the four pictures and three colours; the version of "Icons" has
            // nothing but assets.
            std::erase_if(found, [](const std::shared_ptr<Item>& item) { return !item->asset(); });
            // Read before the items are moved into the result on the next line, after which
            // `found` can no longer be counted. For "Icons" the count is 26 with seven items sent,
            // so the page has more matches to report than it can list.
            const auto count = kit == &icons ? std::int64_t{26} : static_cast<std::int64_t>(found.size());
            matches.push_back({kit->draft, std::move(found), count});
        }
    }
    auto page = std::make_unique<ScopeSearchPage>();
    page->resize(kKitPageScreenSize);
    page->setPageDescription(HomePageDescription::make(library.kit->scope(), ScopeSearchPage::kReuseIdentifier));
    // Set before the page is shown and before the search is run, so the search below meets this
    // answer. `matches` is captured by copy and outlives this function. The pending reply never
    // calls the completion, which leaves the page loading; the others call it at once, within the
    // search itself.
    page->setItemSearch([reply, matches](const std::string&, const Scope&, Search::SpaceItemsCompletion completion) {
        switch (reply) {
        case SpaceSearchReply::none:
        case SpaceSearchReply::pending: return;
        case SpaceSearchReply::matches: completion(matches); return;
        case SpaceSearchReply::nothing: completion(std::vector<SearchResultContainer<KitVersion>>{}); return;
        case SpaceSearchReply::offline:
            completion(SyncError(SyncError::Code::connectionFailed, "Could not connect to the server."));
            return;
        }
    });
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->show();
    page->restoreState();
    // The word is put into the field as well as searched for, so the picture shows the field as it
    // is after typing. For `none` neither happens and the page keeps its first look.
    if (reply != SpaceSearchReply::none) {
        page->searchField()->textField()->setText(QStringLiteral("logo"));
        page->search(QStringLiteral("logo"));
    }
    QCoreApplication::processEvents();
    // The other replies bring no asset cells, so waiting there would take the full five seconds.
    if (reply == SpaceSearchReply::matches) {
        waitForThumbnails(*page);
    }
    return page;
}

// The space search while "lo" is typed, its suggestions open: the typed text, two
// terms and a filter.
std::unique_ptr<QWidget> spaceSearchSuggestions() {
    std::unique_ptr<ScopeSearchPage> page = spaceSearchPage();
    VQSuggestionField* field = page->searchField();
    // Typed before the suggestions are reloaded, since the typed text is itself the first of them.
    field->textField()->setText(QStringLiteral("lo"));
    // Two groups, the terms and the filters. An entry pairs the text to show with the text it
    // stands for: "type: SVG" is shown for the filter "type:svg".
    field->setOwnerSuggestions(
        {{{QStringLiteral("Logo"), QStringLiteral("logo")}, {QStringLiteral("Lockup"), QStringLiteral("lockup")}},
         {{QStringLiteral("type: SVG"), QStringLiteral("type:svg")}}});
    field->reloadSuggestions();
    field->setSuggestionsHidden(false);
    QCoreApplication::processEvents();
    return page;
}

// The pictures drags show, side by side over a grey ground, each drawn at the ratio
// the case is drawn at. Keeps the page whose cells it draws from.
class DragPicturesBoard : public QWidget {
public:
    // A caption and a function, not a finished pixmap, because the ratio is not known until the
    // board is painted. A null pixmap is a valid answer and means that the drag has no picture.
    struct Picture {
        QString title;
        std::function<QPixmap(double ratio)> draw;
    };

    // Takes over the page although it is never shown on the board. The functions in `pictures`
    // draw from its cells, so it has to live until the last paint.
    DragPicturesBoard(std::unique_ptr<QWidget> page, std::vector<Picture> pictures)
        : page_(std::move(page)), pictures_(std::move(pictures)) {}

protected:
    // Fills rows from left to right and starts a new one when the next picture would cross the
    // right margin. The pictures are drawn anew in each paint, so what they show is the state of
    // the cells at that moment.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Grey, so the white edges of the cards and their clear corners show.
        painter.fillRect(rect(), QColor(200, 200, 200));
        const double ratio = painter.device()->devicePixelRatioF();
        constexpr int kMargin = 20;
        constexpr int kCaption = 28;
        int x = kMargin;
        int y = kMargin;
        int rowHeight = 0;
        for (const Picture& entry : pictures_) {
            const QPixmap picture = entry.draw(ratio);
            // The size is counted in the board's own units: at a ratio of 2 a pixmap 440 pixels
            // wide takes 220. A missing picture gets a small space of 160 by 20, so that its
            // caption still has a place.
            const QSize size = picture.isNull() ? QSize(160, 20) : picture.deviceIndependentSize().toSize();
            const int width = std::max(size.width(), 220);  // room for the caption
            // On a board 1120 wide, pictures of 220 start at 20, 260, 500 and 740; a fifth at 980
            // would end at 1200, beyond the limit of 1100, and goes to the next row. The test on x
            // keeps a picture wider than the board from being pushed down out of an empty row.
            if (x > kMargin && x + width > this->width() - kMargin) {
                x = kMargin;
                // The tallest picture of the row sets the step. With a height of 100 the next row
                // starts 148 lower: 100, plus 28 for the caption and 20 for the margin.
                y += rowHeight + kCaption + kMargin;
                rowHeight = 0;
            }
            if (!picture.isNull()) {
                painter.drawPixmap(QPoint(x, y), picture);
            }
            painter.setPen(QColor(41, 41, 41));
            // The caption hangs below its own picture, not below the row, so captions in one row
            // can stand at different heights. It ends 24 below the picture, within the 28 kept for
            // it.
            painter.drawText(QRect(x, y + size.height() + 6, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
                             picture.isNull() ? entry.title + QStringLiteral(": none") : entry.title);
            x += width + kMargin;
            rowHeight = std::max(rowHeight, size.height());
        }
    }

private:
    std::unique_ptr<QWidget> page_;
    // Declared after page_ and so destroyed before it: the functions that refer to the page's
    // cells go first.
    std::vector<Picture> pictures_;
};

// What drags out of "Logos" of the draft show: the first heading and the note
// (selected, its border left out) and a text style as their cards, and a file
// dragged out of the preview with its thumbnail in memory and without one.
std::unique_ptr<QWidget> dragPictures() {
    const KitPageLibrary library = kitPageLibrary("view,edit,edit_content", 0);
    addAssetItems(library, library.logos, 10);
    ObjectContext& context = *library.session->mainMOC();
    auto style = context.insertNewObject<Asset>(Asset::entityName);
    style->setID("drag-style");
    style->setScopeID("S1");
    style->setType(rawValue(AssetType::textStyle));
    style->setName("Headline");
    // The font the style names is the one copied into place below, so the card can be drawn in it.
    style->setMetaValue(
        {{"family", "DejaVu Sans"}, {"font_name", "DejaVuSans"}, {"display_name", "DejaVu Sans"}, {"extension", "ttf"}},
        AssetMeta::Key::font);
    style->setMetaValue({{"size", "24px"}}, AssetMeta::Key::textStyle);
    if (const std::optional<std::filesystem::path> path = style->fileURL()) {
        // The overloads that take an error code do not throw. On a machine without this font file
        // the copy fails quietly and the case is still drawn.
        std::error_code ignored;
        std::filesystem::create_directories(path->parent_path(), ignored);
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", *path,
                                   std::filesystem::copy_options::overwrite_existing, ignored);
        // copy_file sets the code on failure and clears it on success, so the mark says whether
        // the font is really in place.
        style->setIsDownloaded(!ignored);
    }
    auto styleItem = context.insertNewObject<Item>(Item::entityName);
    styleItem->setID("drag-style-item");
    styleItem->setKitID("K1");
    styleItem->setVersionNumber(0);
    styleItem->setVersion(library.draft);
    styleItem->setSection(library.logos);
    styleItem->setSectionID(library.logos->id());
    styleItem->setStatus("active");
    styleItem->setType(rawValue(ItemType::asset));
    // After everything addAssetItems placed, which ends at 17.
    styleItem->setDisplayOrder(30);
    styleItem->setAsset(style);
    styleItem->setAssetID(style->id());
    // Belongs to no item, so no cell ever shows it and no thumbnail of it is loaded. That is the
    // state the last picture needs.
    auto unseen = context.insertNewObject<Asset>(Asset::entityName);
    unseen->setID("drag-unseen");
    unseen->setType(rawValue(AssetType::pdf));
    context.save();

    std::unique_ptr<KitController> kit = kitPageCase(library, library.draft);
    kit->resize(kKitPageScreenSize.width(), 1600);  // every row on screen, so each has its cell
    kit->goTo(SubNavPoint(KitNavPoint::section(library.logos)), false);
    auto* page = dynamic_cast<KitSectionPage*>(kit->contentPageController()->currentPage());
    std::vector<DragPicturesBoard::Picture> pictures;
    // When the section's page cannot be had the list stays empty, and the board is a plain grey
    // ground.
    if (page != nullptr) {
        page->setInspectorHidden(true, false);
        waitForThumbnails(*kit);
        settleFor(300);
        // Answers the cell of the first item that matches. It is null when no item does, when the
        // grid has another kind of delegate, or when the row has no cell at the time, and card
        // accepts a null cell.
        const auto cellOf = [page](const std::function<bool(const Item&)>& match) -> CollectionCell* {
            for (const std::shared_ptr<Item>& item : page->items()) {
                if (match(*item)) {
                    const auto* cells = qobject_cast<const CellDelegate*>(page->grid()->itemDelegate());
                    return cells != nullptr ? cells->cellForIndex(page->indexOf(*item)) : nullptr;
                }
            }
            return nullptr;
        };
        const auto card = [](CollectionCell* cell) {
            // The card is drawn at paint time, later than this function runs, and a cell may have
            // been deleted by then. The QPointer turns null in that case, both casts answer null
            // for it, and the board writes "none" under the caption.
            return [cell = QPointer<CollectionCell>(cell)](double ratio) {
                if (auto* note = qobject_cast<InlineNoteCell*>(cell.data())) {
                    return note->dragImage(ratio);
                }
                auto* text = qobject_cast<TextStyleCell*>(cell.data());
                return text != nullptr ? text->dragImage(ratio) : QPixmap();
            };
        };
        CollectionCell* note = cellOf([](const Item& item) { return item.itemType() == ItemType::inlineNote; });
        // Selected before the board is painted, and the card is drawn from the cell as it is then,
        // so the picture is that of a selected note.
        if (note != nullptr) {
            page->grid()->selectionModel()->select(note->index(), QItemSelectionModel::ClearAndSelect);
        }
        pictures.push_back({QStringLiteral("Heading"),
                            card(cellOf([](const Item& item) { return item.itemType() == ItemType::heading; }))});
        pictures.push_back({QStringLiteral("Note, selected"), card(note)});
        pictures.push_back({QStringLiteral("Text style"), card(cellOf([](const Item& item) {
                                return item.asset() && item.asset()->assetType() == AssetType::textStyle;
                            }))});
        // The asset is held by a shared pointer in the function below, so it is there when the
        // board is painted. If it is not found, that function answers an empty pixmap.
        std::shared_ptr<Asset> wordmark;
        for (const std::shared_ptr<Item>& item : page->items()) {
            if (item->asset() && item->asset()->name() == "Wordmark") {
                wordmark = item->asset();
            }
        }
        pictures.push_back({QStringLiteral("File, thumbnail in memory"), [wordmark](double ratio) {
                                return wordmark ? ContentPageTransfer::filePreviewDragImage(*wordmark, ratio)
                                                : QPixmap();
                            }});
        pictures.push_back({QStringLiteral("File, none in memory"), [unseen](double ratio) {
                                return ContentPageTransfer::filePreviewDragImage(*unseen, ratio);
                            }});
    }
    // The page moves into the board together with the functions that draw from it, which keeps its
    // cells alive while the board is in use.
    return std::make_unique<DragPicturesBoard>(std::move(kit), std::move(pictures));
}

const ScreenCaseRegistrar kDragPictureCases({
    {QStringLiteral("kit"), QStringLiteral("drag-pictures"), kKitPageScreenSize, dragPictures},
});

// These builders stand below the first registrar, so they are registered in a list of their own
// after their definitions. The four sharing panels differ in permissions, in whether the kit is
// public and in the number of members; the one with eight gets more height.
const ScreenCaseRegistrar kSearchAndSharingCases({
    {QStringLiteral("search"), QStringLiteral("space-search-all-kits"), kKitPageScreenSize,
     [] { return spaceSearchPage(); }},
    {QStringLiteral("search"), QStringLiteral("space-search-loading"), kKitPageScreenSize,
     [] { return spaceSearchPage(SpaceSearchReply::pending); }},
    {QStringLiteral("search"), QStringLiteral("space-search-results"), kKitPageScreenSize,
     [] { return spaceSearchPage(SpaceSearchReply::matches); }},
    {QStringLiteral("search"), QStringLiteral("space-search-no-results"), kKitPageScreenSize,
     [] { return spaceSearchPage(SpaceSearchReply::nothing); }},
    {QStringLiteral("search"), QStringLiteral("space-search-unavailable"), kKitPageScreenSize,
     [] { return spaceSearchPage(SpaceSearchReply::offline); }},
    {QStringLiteral("search"), QStringLiteral("space-search-suggestions"), kKitPageScreenSize, spaceSearchSuggestions},
    {QStringLiteral("search"), QStringLiteral("kit-search-results"), kKitPageScreenSize,
     [] { return kitSearchPage("o"); }},
    {QStringLiteral("search"), QStringLiteral("kit-search-empty-field"), kKitPageScreenSize,
     [] { return kitSearchPage(""); }},
    {QStringLiteral("search"), QStringLiteral("kit-search-no-results"), kKitPageScreenSize,
     [] { return kitSearchPage("zebra"); }},
    {QStringLiteral("panels"),
     QStringLiteral("sharing-public"),
     {340, 320},
     [] { return sharingPanel("view,manage_sharelinks,change_member_role", true, 3); }},
    {QStringLiteral("panels"),
     QStringLiteral("sharing-private"),
     {340, 320},
     [] { return sharingPanel("view,manage_sharelinks,change_member_role", false, 3); }},
    {QStringLiteral("panels"),
     QStringLiteral("sharing-no-manage"),
     {340, 280},
     [] { return sharingPanel("view", true, 1); }},
    {QStringLiteral("panels"),
     QStringLiteral("sharing-scrolling"),
     {340, 480},
     [] { return sharingPanel("view,manage_sharelinks,change_member_role", true, 8); }},
});

}  // namespace
}  // namespace plimo::app::screens
