// Screen cases of the kit page: the draft with a section opened on its headings and
// the insert header, a release with the " Legacy version" banner, the "Sync error"
// banner, a revoked kit, the loading bar's three states, the section menu for an
// editor and a reader, and the version menu in its four shapes. Each case has a
// library of its own in memory, kept for the program's run.
#include <QCoreApplication>
#include <QMenu>

#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/AppCustomizations/LoadingBar.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/KitVersionMenu.hpp"
#include "PlimoApp/UI/Dashboard/DashboardPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorColumn.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {
namespace {

const QSize kKitPageScreenSize{1120, 720};

// "Brand Basics" in a space of its own with `releases` released versions beside its
// draft; the draft has three sections, "Logos" with two headings.
struct KitPageLibrary {
    std::shared_ptr<Session> session;
    std::shared_ptr<ScopeKit> kit;
    std::shared_ptr<KitVersion> draft;
    std::vector<std::shared_ptr<KitVersion>> releases;
    std::shared_ptr<Section> logos;
};

KitPageLibrary kitPageLibrary(const std::string& permissions, int releases, std::int64_t useVersion = 0) {
    ensureScreensConfig();
    KitPageLibrary made;
    made.session = makeScreensSession();
    ObjectContext& context = *made.session->mainMOC();
    auto space = context.insertNewObject<Scope>(std::string(Scope::entityName));
    space->setId("S1");
    space->setUuid("S1");
    space->setName("Studio");
    space->setStatus("active");
    space->setAccessStatus("active");
    space->setAccessRole("admin");
    const auto addKit = [&](const std::string& id, const std::string& name) {
        auto kit = context.insertNewObject<ScopeKit>(std::string(ScopeKit::entityName));
        kit->setKitID(id);
        kit->setName(name);
        kit->setScope(space);
        kit->setStatus("active");
        kit->setAccessStatus("active");
        kit->setAccessRole("admin");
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
        version->setVersionIdentifier(number == 0 ? "0.0" : std::to_string(number) + ".0");
        version->setScopeID("S1");
        version->setStatus("active");
        return version;
    };
    const auto addSection = [&](const std::shared_ptr<KitVersion>& version, const std::string& name, double order) {
        auto section = context.insertNewObject<Section>(Section::entityName);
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
    for (std::int64_t number = 0; number <= releases; ++number) {
        std::shared_ptr<KitVersion> version = addVersion(number);
        std::shared_ptr<Section> logos = addSection(version, "Logos", 0);
        addHeading(logos, "Primary marks", 0);
        if (number == 0) {
            addHeading(logos, "Coming next", 1);
            made.draft = version;
            made.logos = logos;
        } else {
            made.releases.push_back(version);
        }
        addSection(version, "Photography", 1);
        addSection(version, "Colour & Type", 2);
    }
    context.save();
    static std::vector<std::shared_ptr<Session>> kept;
    kept.push_back(made.session);
    return made;
}

std::unique_ptr<KitController> kitPageCase(const KitPageLibrary& library, const std::shared_ptr<KitVersion>& shown) {
    auto page = std::make_unique<KitController>();
    page->resize(kKitPageScreenSize);
    page->setPageDescription(DashboardPageDescription::make(NavPoint::kit(library.kit, KitNavPoint::version(shown))));
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->show();
    page->restoreState();
    QCoreApplication::processEvents();
    return page;
}

std::unique_ptr<QWidget> draftPage() {
    const KitPageLibrary library = kitPageLibrary("view,edit,edit_content", 1);
    return kitPageCase(library, library.draft);
}

std::unique_ptr<QWidget> legacyReleasePage() {
    const KitPageLibrary library = kitPageLibrary("view,edit,edit_content", 2, 2);
    return kitPageCase(library, library.releases.front());
}

std::unique_ptr<QWidget> syncErrorPage() {
    const KitPageLibrary library = kitPageLibrary("view,edit,edit_content", 0);
    library.kit->setSyncErrorCode(SyncError::Code::legacyLocalKit);
    return kitPageCase(library, library.draft);
}

std::unique_ptr<QWidget> revokedPage() {
    const KitPageLibrary library = kitPageLibrary("view", 0);
    library.kit->setAccessStatus("revoked");
    return kitPageCase(library, library.draft);
}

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

std::unique_ptr<QWidget> sectionMenuCase(const std::string& permissions) {
    const KitPageLibrary library = kitPageLibrary(permissions, 0);
    std::unique_ptr<KitController> page = kitPageCase(library, library.draft);
    std::unique_ptr<QMenu> menu = page->makeSectionMenu(library.logos);
    menu->adjustSize();
    // The menu's actions answer to the page, which goes with the menu.
    page->hide();
    page.release()->setParent(menu.get());
    return menu;
}

std::unique_ptr<QWidget> versionMenuCase(const std::string& permissions, int releases) {
    const KitPageLibrary library = kitPageLibrary(permissions, releases, releases > 0 ? 2 : 0);
    auto menu = std::make_unique<KitVersionMenu>(library.kit, library.draft, nullptr);
    return menu;
}

const ScreenCaseRegistrar registrar({
    {QStringLiteral("kit"), QStringLiteral("page-draft"), kKitPageScreenSize, draftPage},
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
         return barPage({QStringLiteral("syncing"), QStringLiteral("error")});
     }},
    {QStringLiteral("kit"), QStringLiteral("section-menu-editor"), QSize(200, 170),
     [] { return sectionMenuCase("view,edit,edit_content"); }},
    {QStringLiteral("kit"), QStringLiteral("section-menu-reader"), QSize(200, 70),
     [] { return sectionMenuCase("view"); }},
    {QStringLiteral("kit"), QStringLiteral("version-menu-editor-no-releases"), QSize(260, 300),
     [] { return versionMenuCase("view,edit,edit_content", 0); }},
    {QStringLiteral("kit"), QStringLiteral("version-menu-member"), QSize(260, 300),
     [] { return versionMenuCase("view", 0); }},
    {QStringLiteral("kit"), QStringLiteral("version-menu-three-releases"), QSize(260, 300),
     [] { return versionMenuCase("view,edit,edit_content,view_all_content", 3); }},
    {QStringLiteral("kit"), QStringLiteral("version-menu-nine-releases"), QSize(260, 300),
     [] { return versionMenuCase("view,edit,edit_content,view_all_content", 9); }},
});

}  // namespace
}  // namespace plimo::app::screens
