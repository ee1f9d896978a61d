// Screen cases of the plug-in's toolbar over a document window: with no kit,
// connecting, connected on the draft (also with two layers selected), on version 1
// and on a release known by its number, busy gathering, and each of the five
// disabled texts; the kit picker loading and listing two spaces with the connected
// kit checked, alone and open in the window; the status popover with one line,
// three lines and an error line, and in the window with three-digit counts. The
// toolbar talks to a fake Plimo that answers the status check.
#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QSplitter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <fstream>

#include "SKPlimoPlugin/Core/SKPManager.hpp"
#include "SKPlimoPlugin/Toolbar/SKPKitPicker.hpp"
#include "SKPlimoPlugin/Toolbar/SKPStatusItem.hpp"
#include "SKPlimoPlugin/Toolbar/SKPToolbarController.hpp"
#include "SKPlimoPlugin/Toolbar/SKPToolbarWindow.hpp"
#include "tests/SKPlimoPlugin/Core/PluginStandIns.hpp"
#include "tests/SKPlimoPlugin/Sync/MemoryDocument.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {
namespace {

using nlohmann::json;

const char* const kToolbarSpaces = R"([
    {"space_id": "S1", "name": "Design", "kits": [
        {"kit_uuid": "K1", "space_id": "S1", "name": "Brand Basics", "can_edit": true},
        {"kit_uuid": "K2", "space_id": "S1", "name": "Icons", "can_edit": false}]},
    {"space_id": "S2", "name": "Marketing", "kits": [
        {"kit_uuid": "K3", "space_id": "S2", "name": "Campaigns", "can_edit": true}]}])";

const json& toolbarKitData() {
    static const json data = json::parse(R"({"kit_uuid": "K1", "space_id": "S1", "name": "Brand Basics",
        "can_edit": true, "use_version": 0, "versions": [
            {"kit_uuid": "K1", "version": 0, "version_identifier": "Draft"},
            {"kit_uuid": "K1", "version": 1, "version_identifier": "v1"}]})");
    return data;
}

// A fake Plimo that says the plug-in is current, and a manager that found it.
struct ToolbarScreensPlimo {
    ToolbarScreensPlimo() {
        plimo.answer("/ping", {200, R"({"result": {"current_sketch_build": 1, "bundle_id": "com.plimoapp.Plimo"}})"});
        plimo.answer("/v1/spaces",
                     {200, std::string(R"({"success": true, "result": {"spaces": )") + kToolbarSpaces + "}}"});
        manager = std::make_unique<skp::SKPManager>(host, plimo.tokenFile());
        const std::filesystem::path bundle = folder.filePath("bundle").toStdString();
        std::filesystem::create_directories(bundle);
        std::ofstream(bundle / "version") << "1\n";
        manager->checkManifestVersion(bundle);
        bool checked = false;
        manager->checkPlimoStatus([&](int) { checked = true; });
        QElapsedTimer waited;
        waited.start();
        while (!checked && waited.elapsed() < 30000) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
    }
    QTemporaryDir folder;
    skp::test::PluginTestHost host;
    skp::test::FakePlimo plimo{folder.filePath("run").toStdString()};
    std::unique_ptr<skp::SKPManager> manager;
};

skp::SKPManager& toolbarManager() {
    static ToolbarScreensPlimo plimo;
    return *plimo.manager;
}

// A manager that finds no Plimo: its requests never answer with data.
skp::SKPManager& unreachableManager() {
    static skp::test::PluginTestHost host;
    static skp::SKPManager manager(host, std::filesystem::path("/nonexistent/local-api.json"));
    return manager;
}

// A document window as the host's: a layer list and a canvas, with the toolbar.
class ToolbarScreen : public QMainWindow, public skp::test::MemoryDocument {
public:
    explicit ToolbarScreen(const std::function<void(skp::SKPToolbarWindow&)>& state) {
        auto* split = new QSplitter;
        split->setObjectName("MSSplitView");
        auto* list = new QLabel("  Layers");
        list->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        split->addWidget(list);
        auto* canvas = new QWidget;
        canvas->setObjectName("MSContentDrawView");
        canvas->setAutoFillBackground(true);
        QPalette palette = canvas->palette();
        palette.setColor(QPalette::Window, QColor(242, 242, 242));
        canvas->setPalette(palette);
        split->addWidget(canvas);
        split->setSizes({140, 480});
        setCentralWidget(split);
        toolbar = std::make_unique<skp::SKPToolbarWindow>(*this, *this, toolbarManager());
        toolbar->show();
        state(*toolbar);
    }
    QMainWindow* documentWindow() override { return this; }

    std::unique_ptr<skp::SKPToolbarWindow> toolbar;
};

std::unique_ptr<QWidget> toolbarIn(const std::function<void(skp::SKPToolbarWindow&)>& state) {
    auto screen = std::make_unique<ToolbarScreen>(state);
    // QWidget::render leaves out a child drawn through a graphics effect; at full
    // opacity the toolbar's fading effect changes nothing, so the case takes it off.
    screen->toolbar->panel().setGraphicsEffect(nullptr);
    return screen;
}

void connectDraft(skp::SKPToolbarWindow& toolbar) {
    toolbar.toolbarController().setKit(skp::SKPKit::withData(toolbarKitData()));
}

// A kit and a version with long names, on a release that is not the kit's current one.
void connectLongNames(skp::SKPToolbarWindow& toolbar) {
    toolbar.toolbarController().setKit(skp::SKPKit::withData(json::parse(R"({"kit_uuid": "K1", "space_id": "S1",
        "name": "Brand Basics and Illustrations", "can_edit": true, "use_version": 2, "versions": [
            {"kit_uuid": "K1", "version": 0, "version_identifier": "Shared Draft"},
            {"kit_uuid": "K1", "version": 1, "version_identifier": "Spring Release"},
            {"kit_uuid": "K1", "version": 2, "version_identifier": "Summer Release"}]})")));
    toolbar.toolbarController().versionSelected(1);
}

// A kit released as version "1", the version the kit marks for use: no Push, and
// the version named as one.
void connectRelease(skp::SKPToolbarWindow& toolbar) {
    toolbar.toolbarController().setKit(skp::SKPKit::withData(json::parse(R"({"kit_uuid": "K1", "space_id": "S1",
        "name": "Brand Basics", "can_edit": true, "use_version": 1, "versions": [
            {"kit_uuid": "K1", "version": 0, "version_identifier": "Shared Draft"},
            {"kit_uuid": "K1", "version": 1, "version_identifier": "1"}]})")));
}

// Lets the toolbar's timers run (the kit list takes its height 50 ms after its rows).
void settle() {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 300) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// A toolbar in a window of `size`, placed there before `state` opens what it opens.
std::unique_ptr<QWidget> toolbarInWindowOf(QSize size, const std::function<void(skp::SKPToolbarWindow&)>& state) {
    auto screen = toolbarIn([](skp::SKPToolbarWindow&) {});
    auto* window = static_cast<ToolbarScreen*>(screen.get());
    window->resize(size);
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    settle();
    state(*window->toolbar);
    settle();
    window->toolbar->panel().setGraphicsEffect(nullptr);
    return screen;
}

// The popover's frame around `content`, as the toolbar shows it.
std::unique_ptr<QWidget> inPopoverFrame(QWidget* content) {
    auto frame = std::make_unique<QFrame>();
    frame->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(frame.get());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(content);
    layout->addStretch(1);
    return frame;
}

std::unique_ptr<QWidget> statusPopover(std::vector<skp::SKPStatusItem> items) {
    auto* status = new skp::SKPStatusDetailController;
    status->setStatusItems(std::move(items));
    return inPopoverFrame(status);
}

std::unique_ptr<QWidget> kitPicker(bool loaded) {
    auto* picker = new skp::SKPKitPicker(unreachableManager());
    picker->refresh(skp::SKPKit::withData(toolbarKitData()));
    if (loaded) {
        picker->showSpaces(json::parse(kToolbarSpaces));
        settle();
    }
    return inPopoverFrame(picker);
}

const QSize kToolbarWindowSize(640, 150);

const ScreenCaseRegistrar registrar({
    {QStringLiteral("sketch-toolbar"), QStringLiteral("no-kit"), kToolbarWindowSize,
     [] {
         return toolbarIn([](skp::SKPToolbarWindow& toolbar) { toolbar.toolbarController().setKit(std::nullopt); });
     }},
    {QStringLiteral("sketch-toolbar"), QStringLiteral("connecting"), kToolbarWindowSize,
     [] {
         return toolbarIn(
             [](skp::SKPToolbarWindow& toolbar) { toolbar.toolbarController().setKit(skp::SKPKit::withID("K1")); });
     }},
    {QStringLiteral("sketch-toolbar"), QStringLiteral("connected-draft"), kToolbarWindowSize,
     [] { return toolbarIn(connectDraft); }},
    {QStringLiteral("sketch-toolbar"), QStringLiteral("connected-long-names"), QSize(900, 150),
     [] { return toolbarIn(connectLongNames); }},
    {QStringLiteral("sketch-toolbar"), QStringLiteral("connected-long-names-narrow-window"), QSize(380, 150),
     [] { return toolbarIn(connectLongNames); }},
    {QStringLiteral("sketch-toolbar"), QStringLiteral("connected-release"), kToolbarWindowSize,
     [] { return toolbarIn(connectRelease); }},
    {QStringLiteral("sketch-toolbar"), QStringLiteral("kit-picker-open-in-window"), QSize(640, 360),
     [] {
         return toolbarInWindowOf(QSize(640, 360), [](skp::SKPToolbarWindow& toolbar) {
             connectDraft(toolbar);
             toolbar.toolbarController().kitButtonSelected(Qt::NoModifier);
         });
     }},
    {QStringLiteral("sketch-toolbar"), QStringLiteral("status-in-window-three-digit-counts"), QSize(640, 200),
     [] {
         return toolbarInWindowOf(QSize(640, 200), [](skp::SKPToolbarWindow& toolbar) {
             connectDraft(toolbar);
             toolbar.toolbarController().showStatusDetailWithItems(
                 {skp::SKPStatusItem::addedToDocument(209), skp::SKPStatusItem::updatedInDocument(12),
                  skp::SKPStatusItem::notLoaded(json::array({"S1"}))},
                 false);
         });
     }},
    {QStringLiteral("sketch-toolbar"), QStringLiteral("connected-version-1"), kToolbarWindowSize,
     [] {
         return toolbarIn([](skp::SKPToolbarWindow& toolbar) {
             auto kit = skp::SKPKit::withData(toolbarKitData());
             kit->setSelectedVersion(1);
             toolbar.toolbarController().setKit(kit);
         });
     }},
    {QStringLiteral("sketch-toolbar"), QStringLiteral("connected-two-selected"), kToolbarWindowSize,
     [] {
         return toolbarIn([](skp::SKPToolbarWindow& toolbar) {
             connectDraft(toolbar);
             toolbar.toolbarController().setSelectionCount(2);
         });
     }},
    {QStringLiteral("sketch-toolbar"), QStringLiteral("busy-gathering"), kToolbarWindowSize,
     [] {
         return toolbarIn([](skp::SKPToolbarWindow& toolbar) {
             connectDraft(toolbar);
             toolbar.toolbarController().didBeginSyncAction();
             toolbar.toolbarController().updateStatus(1);
         });
     }},
    {QStringLiteral("sketch-toolbar"), QStringLiteral("disabled-restart"), kToolbarWindowSize,
     [] { return toolbarIn([](skp::SKPToolbarWindow& toolbar) { toolbar.disableForRestart(); }); }},
    {QStringLiteral("sketch-toolbar"), QStringLiteral("disabled-plimo-update"), kToolbarWindowSize,
     [] { return toolbarIn([](skp::SKPToolbarWindow& toolbar) { toolbar.disableForPlimoUpdate(); }); }},
    {QStringLiteral("sketch-toolbar"), QStringLiteral("disabled-sketch-update"), kToolbarWindowSize,
     [] { return toolbarIn([](skp::SKPToolbarWindow& toolbar) { toolbar.disableForSketchUpdate(); }); }},
    {QStringLiteral("sketch-toolbar"), QStringLiteral("disabled-invalid-plugin"), kToolbarWindowSize,
     [] { return toolbarIn([](skp::SKPToolbarWindow& toolbar) { toolbar.disableForInvalidPlugin(); }); }},
    {QStringLiteral("sketch-toolbar"), QStringLiteral("disabled-plimo-launch"), kToolbarWindowSize,
     [] { return toolbarIn([](skp::SKPToolbarWindow& toolbar) { toolbar.disableForPlimoLaunch(); }); }},
    {QStringLiteral("sketch-toolbar"), QStringLiteral("kit-picker-loading"), QSize(244, 120),
     [] { return kitPicker(false); }},
    {QStringLiteral("sketch-toolbar"), QStringLiteral("kit-picker-two-spaces"), QSize(244, 216),
     [] { return kitPicker(true); }},
    {QStringLiteral("sketch-toolbar"), QStringLiteral("status-one-line"), QSize(190, 36),
     [] { return statusPopover({skp::SKPStatusItem::addedToPlimo(1)}); }},
    {QStringLiteral("sketch-toolbar"), QStringLiteral("status-three-lines"), QSize(190, 72),
     [] {
         return statusPopover({skp::SKPStatusItem::addedToPlimo(3), skp::SKPStatusItem::updatedInPlimo(2),
                               skp::SKPStatusItem::conflicts(1)});
     }},
    {QStringLiteral("sketch-toolbar"), QStringLiteral("status-error-line"), QSize(190, 54),
     [] {
         return statusPopover(
             {skp::SKPStatusItem::addedToDocument(3), skp::SKPStatusItem::notLoaded(json::array({"S1"}))});
     }},
});

}  // namespace
}  // namespace plimo::app::screens
