// Screen cases of the panels: the screenshot import panel (kits with a selection,
// a search with the "New Kit" row, both empty states), the destination picker on
// each of its pages and empty states, and the preferences on each pane and state.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Defaults/UserDefaults.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/ImageLoading.hpp"
#include "PlimoApp/PUIKit/InputField.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/Panels/AdvancedPrefsController.hpp"
#include "PlimoApp/UI/Panels/FileImportPanel.hpp"
#include "PlimoApp/UI/Panels/PickerController.hpp"
#include "PlimoApp/UI/Panels/PreferencesController.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {
namespace {

// Builds the import panel, the destination picker and the preferences in fixed states and
// registers one maker function per screen. A maker gets a fresh library from panelsLibrary,
// creates its controller under a parentless card widget, drives it into the wanted state through
// the controller's own methods and returns the card, which owns the controller. Work that ends
// later, such as the preview or the page slides, is waited for by running the event loop for a
// limited time. The sessions stay in a static list, so data behind a returned widget outlives the
// maker's local variables.
struct PanelsLibrary {
    std::vector<std::shared_ptr<Scope>> scopes;
    std::vector<std::shared_ptr<ScopeKit>> kits;
    std::shared_ptr<Session> session;
};

// Spaces "Studio" (with `kits`, editable, each with a draft of three sections) and
// "Marketing" in an in-memory library of its own, kept for the program's life.
PanelsLibrary panelsLibrary(const std::vector<const char*>& kits, const std::string& permissions = "create_kit") {
    PanelsLibrary library;
    library.session = makeScreensSession();
    ObjectContext& context = *library.session->mainMOC();
    int number = 0;
    for (const char* name : {"Studio", "Marketing"}) {
        // The counter is raised before use, so Studio is made with "1" and Marketing with "2".
        // Studio comes first, which is why scopes.front() below and in picker() means Studio.
        auto scope = makeScreensSpace(context, std::to_string(++number), name);
        // Both spaces get the same permissions, so a case cannot tell them apart by what they
        // allow.
        scope->setPermissions(permissions);
        library.scopes.push_back(scope);
    }
    for (const char* name : kits) {
        // The name is passed twice and is also the kit ID written into the draft and the sections
        // below. A name must therefore occur once in `kits`, and preferences() can refer to a kit
        // simply as "Icons".
        auto kit = makeScreensKit(context, library.scopes.front(), name, name);
        kit->setPermissions("view,edit_content");
        // Version number 0 ties the records together: the kit uses version 0, and the draft and
        // its sections carry the same number. Change all three places at once.
        kit->setUseVersion(0);
        auto draft = context.insertNewObject<KitVersion>(std::string(KitVersion::entityName));
        draft->setKitID(name);
        draft->setVersionNumber(0);
        draft->setVersionIdentifier("0.0");
        draft->setScopeID(library.scopes.front()->id());
        draft->setStatus("active");
        double order = 0;
        for (const char* sectionName : {"Logos", "Colors", "Icons"}) {
            auto section = context.insertNewObject<Section>(std::string(Section::entityName));
            // The kit's name in front keeps section IDs apart between kits: "Logos" becomes
            // "IconsLogos" in one kit and "UI LibraryLogos" in another.
            section->setID(std::string(name) + sectionName);
            section->setKitID(name);
            section->setVersionNumber(0);
            section->setVersion(draft);
            // The old value is stored and then raised, so Logos, Colors and Icons get 0, 1 and 2,
            // and the count starts again for the next kit.
            section->setDisplayOrder(order++);
            section->setStatus("active");
            section->setName(sectionName);
        }
        library.kits.push_back(kit);
    }
    context.save();
    // One list serves all calls, and each call adds a new session to it. Changes a case makes to
    // its spaces or settings therefore stay in its own library.
    static std::vector<std::shared_ptr<Session>> kept;
    kept.push_back(library.session);
    return library;
}

// The panel on a white card, as the modal shows it, after the modal's present hook.
std::unique_ptr<QWidget> importPanel(const std::vector<const char*>& kits, const std::string& permissions,
                                     const QString& search, int selectedRow, int width = FileImportPanel::kWidth,
                                     bool remember = false) {
    const PanelsLibrary library = panelsLibrary(kits, permissions);
    auto card = std::make_unique<QWidget>();
    // Without this flag a child widget does not paint its palette's Window colour, and the white
    // set below could be missing behind the panel.
    card->setAutoFillBackground(true);
    QPalette palette = card->palette();
    palette.setColor(QPalette::Window, Qt::white);  // the modal's card
    card->setPalette(palette);
    // The card is the parent and deletes the panel, so no other pointer to it has to be kept. The
    // spaces are handed over directly, and there is no import to show in this variant.
    auto* panel = new FileImportPanel(library.scopes, nullptr, nullptr, card.get());
    panel->resize(width, FileImportPanel::kHeight);
    // Must be set before show(), which reads it to decide whether a window appears on the desktop.
    panel->setAttribute(Qt::WA_DontShowOnScreen);
    panel->show();
    panel->modalWillPresent();
    // The search comes before the selection, because filtering changes the rows that an index
    // refers to. With both given, selectedRow counts rows of the filtered list.
    if (!search.isEmpty()) {
        panel->searchField()->textField()->setText(search);
        // Called directly so that the list is filtered by the time the next step runs, whatever
        // the field itself does when its text is set from code.
        panel->updateSearch();
    }
    // A negative row leaves the selection as the panel made it. The cases without kits pass -1,
    // since a row number would have nothing to point at.
    if (selectedRow >= 0) {
        panel->kitList()->setCurrentIndex(panel->kitList()->model()->index(selectedRow, 0));
    }
    if (remember) {
        // A click takes the same path as a user's press, including handlers that setting the state
        // alone might not reach.
        panel->checkBox()->click();
    }
    return card;
}

// A screenshot-like picture (a window on a desktop) in a folder kept for the
// program's life.
std::filesystem::path screenshotPicture() {
    // Static, because QTemporaryDir deletes its folder when destroyed, while the import keeps
    // using the path after this function returns. Later calls write the same file again.
    static QTemporaryDir folder;
    const std::filesystem::path path = std::filesystem::path(folder.path().toStdString()) / "Screenshot 2024-05-02.png";
    QImage picture(1280, 800, QImage::Format_RGB32);
    picture.fill(QColor(58, 96, 160));
    QPainter painter(&picture);
    // The window is centred: 160 + 960 leaves 160 of the 1280 pixels on the right, and 120 + 560
    // leaves 120 of the 800 below.
    painter.fillRect(QRect(160, 120, 960, 560), QColor(250, 250, 250));
    painter.fillRect(QRect(160, 120, 960, 48), QColor(225, 228, 232));
    painter.fillRect(QRect(220, 220, 300, 300), QColor(255, 97, 97));
    painter.fillRect(QRect(580, 220, 480, 36), QColor(60, 60, 60));
    painter.fillRect(QRect(580, 280, 400, 24), QColor(150, 150, 150));
    // The painter has to let go of the picture before it is saved, or drawing could still be
    // pending. The file format follows from the .png ending of the path.
    painter.end();
    picture.save(QString::fromStdString(path.string()));
    return path;
}

// The panel for a screenshot, as presented: its picture and name in the title, the
// spaces' avatars (wide pictures) round in their rows.
std::unique_ptr<QWidget> importScreenshotPanel() {
    // Avatars twice as wide as high: no square.
    static ColouredImages images(QSize(96, 48));
    const PanelsLibrary library = panelsLibrary({"Brand Basics", "Icons", "UI Library"}, "create_kit");
    library.scopes[0]->setAvatarURL(std::string("https://x/#5586ff.png"));
    library.scopes[1]->setAvatarURL(std::string("https://x/#e0a030.png"));
    auto card = std::make_unique<QWidget>();
    card->setAutoFillBackground(true);
    QPalette palette = card->palette();
    palette.setColor(QPalette::Window, Qt::white);
    card->setPalette(palette);
    auto anImport = std::make_shared<AssetImport>(std::vector<std::filesystem::path>{screenshotPicture()});
    auto* panel = new FileImportPanel(library.scopes, nullptr, anImport, card.get());
    // Set before the panel is shown, so the first request for an avatar already goes to this
    // source. The panel gets a bare pointer and outlives the function, hence the static object.
    panel->setImageSource(&images);
    panel->resize(FileImportPanel::kWidth, FileImportPanel::kHeight);
    panel->setAttribute(Qt::WA_DontShowOnScreen);
    panel->show();
    panel->modalWillPresent();
    // The preview is rendered off the GUI thread.
    QElapsedTimer waited;
    waited.start();
    // The loop ends as soon as the preview has an image, or after 5 seconds without one; the card
    // is then returned without a preview and no error is raised. Running the event loop is what
    // lets the finished picture reach the panel on this thread, and the 10 ms sleep keeps the wait
    // from using a whole core.
    while (panel->preview()->image().isNull() && waited.elapsed() < 5000) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    return card;
}

// Depth 0 shows the spaces, 1 the kits and 2 the sections. The picker is opened with a selection
// and then moved from the page it chose: back for depth 0, left alone for depth 1, and one row
// further for depth 2. Depth 2 needs at least one kit, because the row is the number of kits minus
// one.
std::unique_ptr<QWidget> picker(const std::vector<const char*>& kits, int depth, bool noSpaces = false) {
    PanelsLibrary library = panelsLibrary(kits);
    if (noSpaces) {
        // Revoking access to both spaces, rather than leaving them out, produces the empty first
        // page from a library that still contains them.
        for (const std::shared_ptr<Scope>& scope : library.scopes) {
            scope->setAccessStatus("revoked");
        }
    }
    std::optional<CatalogContainer> selected;
    // The last kit wins if there are any: {"Brand Basics", "Icons"} selects Icons at whatever
    // depth. Without kits, depth 1 selects the space Studio so that its empty kit page opens, and
    // depth 0 selects nothing.
    if (!library.kits.empty()) {
        selected = CatalogContainer{library.kits.back()};
    } else if (depth >= 1) {
        selected = CatalogContainer{library.scopes.front()};
    }
    auto card = std::make_unique<QWidget>();
    auto* shown = new PickerController(selected, card.get());
    shown->setAttribute(Qt::WA_DontShowOnScreen);
    shown->show();
    shown->loadViewIfNeeded();
    // A preselected kit can make the picker open past its first page. The cursor check prevents a
    // step back when it is already there, as it may be with no selection.
    if (depth == 0 && shown->pageController()->cursor() > 0) {
        shown->backButtonSelected();
    }
    if (depth == 2 && shown->currentPage()) {
        // With two kits this chooses row 1, the last one, which is also the kit selected above.
        shown->currentPage()->chooseRow(static_cast<int>(kits.size()) - 1);
    }
    // Let the slides end.
    QElapsedTimer waited;
    waited.start();
    // This wait has no early exit, so a picker case takes at least 0.8 seconds. The slides advance
    // through the events processed here; without them the page would be caught halfway.
    while (waited.elapsed() < 800) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    return card;
}

// A state fixes both the pane that opens and the settings written before it loads. A new value
// needs a place in the switch below, and in the later conditions if it differs from the plain
// pane.
enum class PrefsState { general, generalChecked, detectionOff, ask, autoKit, hostPresent, hostMissing, installed };

std::unique_ptr<QWidget> preferences(PrefsState state) {
    const PanelsLibrary library = panelsLibrary({"Brand Basics", "Icons"});
    // Left empty for the two general states, so the controller opens on the pane it picks itself.
    std::optional<PreferencesController::Pane> pane;
    switch (state) {
    case PrefsState::general:
    case PrefsState::generalChecked: break;
    case PrefsState::detectionOff:
    case PrefsState::ask:
    case PrefsState::autoKit: pane = PreferencesController::Pane::screenshots; break;
    case PrefsState::hostPresent:
    case PrefsState::hostMissing:
    case PrefsState::installed: pane = PreferencesController::Pane::advanced; break;
    }
    // Detection is on in all states but one, also for the general and advanced panes, where it
    // merely keeps the library alike.
    if (state != PrefsState::detectionOff) {
        library.session->set("true", PreferenceKey::screenshotDetection);
    }
    if (state == PrefsState::autoKit) {
        // "Icons" is the kit ID that panelsLibrary derived from the name, so it must stay one of
        // the kits passed above. The session stores these settings as strings, including the
        // "true" values.
        library.session->set("Icons", PreferenceKey::screenshotAutoImportKit);
        library.session->set("auto", PreferenceKey::screenshotImportMethod);
        library.session->set("true", PreferenceKey::screenshotDeleteOriginals);
    }
    // The host program is read when the pane loads; the user's own setting comes back after.
    const std::shared_ptr<UserDefaults> settings = Config::settings();
    // An empty optional records that the user had no such setting. The restore below then removes
    // the key instead of leaving a value behind.
    const std::optional<std::string> ownHost = settings->string("sketch-host-path");
    settings->set("sketch-host-path", state == PrefsState::hostPresent || state == PrefsState::installed
                                          ? "/bin/sh"
                                          : "/nonexistent/plimo-host");
    auto card = std::make_unique<QWidget>();
    auto* shown = PreferencesController::instantiate(pane);
    // setParent hands ownership to the card and also hides the widget, so it has to come before
    // show().
    shown->setParent(card.get());
    shown->setAttribute(Qt::WA_DontShowOnScreen);
    shown->show();
    shown->loadViewIfNeeded();
    if (ownHost) {
        settings->set("sketch-host-path", *ownHost);
    } else {
        settings->remove("sketch-host-path");
    }
    // The result can be shown only once the pane exists, hence after loading. This state also had
    // the existing program as its host, so the pane looks as it does with a host present.
    if (state == PrefsState::installed) {
        shown->advancedVC()->showInstallResult(QStringLiteral("Sketch plugin updated"), false);
    }
    if (state == PrefsState::generalChecked) {
        Config::current()->setLastRefresh(std::chrono::system_clock::now());
        // The answer is passed in as a finished result, so the pane displays it without a check
        // having to run.
        shown->generalVC()->showCheckAnswer(Result<Config::AppInfo>(Config::AppInfo{400}), 345);
    }
    return card;
}

// These constants must stay above the registrar: objects in one source file are initialised from
// top to bottom, and the registrar copies from them.
const QString kPanels = QStringLiteral("panels");
const QSize kImportSize(FileImportPanel::kWidth, FileImportPanel::kHeight);
const QSize kPickerSize(PickerController::kWidth, PickerController::kHeight);
const QSize kPrefsSize(PreferencesController::kWidth, 420);

// The entries hold functions rather than widgets, because this object is built during program
// start, when no QApplication exists yet and creating a widget would abort.
const ScreenCaseRegistrar kPanelsCases({
    {kPanels, QStringLiteral("import-kits-selected"), kImportSize,
     [] {
         return importPanel({"Brand Basics", "Icons", "UI Library"}, "create_kit", {}, 1);
     }},
    {kPanels, QStringLiteral("import-search-new-kit"), kImportSize,
     [] {
         // "i" is not the full name of a kit here, though all three names contain it if case is
         // ignored.
         return importPanel({"Brand Basics", "Icons", "UI Library"}, "create_kit", QStringLiteral("i"), -1);
     }},
    {kPanels, QStringLiteral("import-remember-narrow"), QSize(420, FileImportPanel::kHeight),
     [] {
         // The width 420 appears twice and must agree: once as the size of the case and once as
         // the width the panel is laid out for.
         return importPanel({"Brand Basics", "Icons"}, "create_kit", {}, 0, 420, true);
     }},
    {kPanels, QStringLiteral("import-empty-can-create"), kImportSize,
     [] { return importPanel({}, "create_kit", {}, -1); }},
    {kPanels, QStringLiteral("import-empty-no-permission"), kImportSize, [] { return importPanel({}, "", {}, -1); }},
    {kPanels, QStringLiteral("import-screenshot-preview"), kImportSize, importScreenshotPanel},
    {kPanels, QStringLiteral("picker-spaces"), kPickerSize,
     [] {
         return picker({"Brand Basics", "Icons"}, 0);
     }},
    {kPanels, QStringLiteral("picker-kits-tinted"), kPickerSize,
     [] {
         return picker({"Brand Basics", "Icons"}, 1);
     }},
    {kPanels, QStringLiteral("picker-sections"), kPickerSize,
     [] {
         return picker({"Brand Basics", "Icons"}, 2);
     }},
    {kPanels, QStringLiteral("picker-empty-spaces"), kPickerSize, [] { return picker({}, 0, true); }},
    {kPanels, QStringLiteral("picker-empty-kits"), kPickerSize, [] { return picker({}, 1); }},
    {kPanels, QStringLiteral("prefs-general"), kPrefsSize, [] { return preferences(PrefsState::general); }},
    {kPanels, QStringLiteral("prefs-general-checked"), kPrefsSize,
     [] { return preferences(PrefsState::generalChecked); }},
    {kPanels, QStringLiteral("prefs-screenshots-detection-off"), kPrefsSize,
     [] { return preferences(PrefsState::detectionOff); }},
    {kPanels, QStringLiteral("prefs-screenshots-ask"), kPrefsSize, [] { return preferences(PrefsState::ask); }},
    {kPanels, QStringLiteral("prefs-screenshots-auto"), kPrefsSize, [] { return preferences(PrefsState::autoKit); }},
    {kPanels, QStringLiteral("prefs-advanced-host"), kPrefsSize, [] { return preferences(PrefsState::hostPresent); }},
    {kPanels, QStringLiteral("prefs-advanced-no-host"), kPrefsSize,
     [] { return preferences(PrefsState::hostMissing); }},
    {kPanels, QStringLiteral("prefs-advanced-installed"), kPrefsSize,
     [] { return preferences(PrefsState::installed); }},
});

}  // namespace
}  // namespace plimo::app::screens
