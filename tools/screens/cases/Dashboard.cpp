// Screen cases of the dashboard: the navigation column of a content navigator
// with a menu title (caret) and a plain one, the title bar of a content page,
// empty and titled with two toolbar items, and the whole dashboard on a space's
// home, under the alert of a deleted space, with each new-space banner, and at a
// first login while the first sync runs and after it failed.
#include <QApplication>
#include <QLabel>
#include <QStringListModel>
#include <QVBoxLayout>
#include <chrono>
#include <vector>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/FetchedResultsModel.hpp"
#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/UI/Dashboard/ContentNavigationView.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/TitleBar.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {
namespace {

std::unique_ptr<QWidget> navigationColumn(bool hasSubmenu) {
    auto column = std::make_unique<ContentNavigationView>();
    column->titleLabel()->setText(QStringLiteral("Brand Basics"));
    column->button()->setTitle(QStringLiteral("Version 3"));
    column->setHasSubmenu(hasSubmenu);
    column->updateButton();
    auto* model = new QStringListModel(
        {QStringLiteral("Overview"), QStringLiteral("Logos"), QStringLiteral("Colors"), QStringLiteral("Typography")},
        column.get());
    column->collectionView()->setModel(model);
    return column;
}

// The bar on a white page, as content pages show it.
std::unique_ptr<QWidget> titleBarOnPage(bool titled) {
    auto page = std::make_unique<QWidget>();
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, Qt::white);
    page->setPalette(palette);
    auto* bar = new TitleBar(page.get());
    if (titled) {
        bar->toolbar()->items = {Toolbar::makeButtonItem(QStringLiteral("Share Kit")),
                                 Toolbar::makeButtonItem(QStringLiteral("Options"))};
        bar->setTitle(QStringLiteral("Logos and Marks"));
        bar->titleLabel()->show();
        bar->reloadItems();
    }
    auto* layout = new QVBoxLayout(page.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addStretch();
    return page;
}

enum class DashboardScene { home, deletedSpace, oneNewSpace, severalNewSpaces, firstSync, firstSyncFailed };

// A dashboard over an in-memory library of its own with two spaces, settled on a
// manual clock after `scene` happened.
std::unique_ptr<QWidget> dashboardCase(DashboardScene scene) {
    auto session = makeScreensSession();
    ObjectContext& context = *session->mainMOC();
    // A first login: no space here yet, and the first sync has not answered (or failed).
    const bool firstLogin = scene == DashboardScene::firstSync || scene == DashboardScene::firstSyncFailed;
    std::shared_ptr<Scope> studio;
    if (!firstLogin) {
        studio = makeScreensSpace(context, "1", "Studio");
        makeScreensSpace(context, "2", "Marketing");
        for (const char* name : {"Brand Basics", "Icons", "Illustrations"}) {
            auto kit = makeScreensKit(context, studio, name, name);
        }
        studio->setLastUsed(Date(std::chrono::seconds(1'000'000'000)));
        context.save();
    }
    if (scene == DashboardScene::firstSyncFailed) {
        session->debug_setSyncError(SyncError::Code::connectionFailed);
    }

    UIClock::install(std::make_unique<ManualClock>());
    auto window = std::make_unique<QWidget>();
    window->resize(1120, 720);
    DashboardController* dashboard = DashboardController::instantiate(session);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dashboard);
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    dashboard->loadViewIfNeeded();
    QCoreApplication::processEvents();
    switch (scene) {
    case DashboardScene::home:
    case DashboardScene::firstSync:
    case DashboardScene::firstSyncFailed: break;
    case DashboardScene::deletedSpace: studio->setStatus("deleted"); break;
    case DashboardScene::oneNewSpace:
        makeScreensSpace(context, "3", "Product")->setLastSync(Date(std::chrono::seconds(1)));
        break;
    case DashboardScene::severalNewSpaces:
        makeScreensSpace(context, "3", "Product")->setLastSync(Date(std::chrono::seconds(1)));
        makeScreensSpace(context, "4", "Research")->setLastSync(Date(std::chrono::seconds(1)));
        break;
    }
    // The program runs no main queue: the changes are announced and the spaces list
    // fetched again here, as the event loop would do.
    context.processPendingChanges();
    dashboard->scopesModel().refetch();
    QCoreApplication::processEvents();
    static_cast<ManualClock&>(UIClock::current()).advanceInSteps(1.5, AnimationEngine::kFrameInterval);
    UIClock::install(nullptr);
    // The pages hold objects of the library: its session lives as long as the program.
    static std::vector<std::shared_ptr<Session>> kept;
    kept.push_back(session);
    return window;
}

const ScreenCaseRegistrar kDashboardCases({
    {QStringLiteral("Dashboard"),
     QStringLiteral("home"),
     {1120, 720},
     [] { return dashboardCase(DashboardScene::home); }},
    {QStringLiteral("Dashboard"),
     QStringLiteral("space-deleted-alert"),
     {1120, 720},
     [] { return dashboardCase(DashboardScene::deletedSpace); }},
    {QStringLiteral("Dashboard"),
     QStringLiteral("banner-new-space"),
     {1120, 720},
     [] { return dashboardCase(DashboardScene::oneNewSpace); }},
    {QStringLiteral("Dashboard"),
     QStringLiteral("banner-spaces-synced"),
     {1120, 720},
     [] { return dashboardCase(DashboardScene::severalNewSpaces); }},
    {QStringLiteral("Dashboard"),
     QStringLiteral("first-sync"),
     {1120, 720},
     [] { return dashboardCase(DashboardScene::firstSync); }},
    {QStringLiteral("Dashboard"),
     QStringLiteral("first-sync-failed"),
     {1120, 720},
     [] { return dashboardCase(DashboardScene::firstSyncFailed); }},
    {QStringLiteral("Dashboard"),
     QStringLiteral("navigation-column-caret"),
     {180, 360},
     [] { return navigationColumn(true); }},
    {QStringLiteral("Dashboard"),
     QStringLiteral("navigation-column-plain"),
     {180, 360},
     [] { return navigationColumn(false); }},
    {QStringLiteral("Dashboard"), QStringLiteral("title-bar-empty"), {640, 80}, [] { return titleBarOnPage(false); }},
    {QStringLiteral("Dashboard"), QStringLiteral("title-bar-titled"), {640, 80}, [] { return titleBarOnPage(true); }},
});

}  // namespace
}  // namespace plimo::app::screens
