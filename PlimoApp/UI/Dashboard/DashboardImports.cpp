/*
 * Brings files, folders and colors into a section of a kit, and acts on asset files already here:
 * removing downloads, exporting, printing. A panel hands its result to a completion as an
 * AssetImport, or null for nothing chosen; importInto() makes the completion that ties it to a
 * section, and runImport() starts it. From there the import talks back through two handlers:
 * warnings become alerts whose buttons reply to it, and progress drives an overlay until a push or
 * a failure alert ends the run. The file actions take their assets from the selection on the
 * content page shown or from a store query. Methods that need the dashboard test dashboard_ first
 * and do nothing, or answer null or false, without it.
 */
#include "PlimoApp/UI/Dashboard/DashboardImports.hpp"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <filesystem>
#include <optional>
#include <string>

#include "Platform/Defaults/UserDefaults.hpp"
#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/Predicate.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/ColorConversion.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/LoadingOverlay.hpp"
#include "PlimoApp/UI/Dashboard/AssetExportPanel.hpp"
#include "PlimoApp/UI/Dashboard/ContentNavigator.hpp"
#include "PlimoApp/UI/Dashboard/ContentPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/DuplicateOrReferencePrompt.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSectionPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/ColorPanel.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardPage.hpp"

namespace plimo::app {
namespace {

const QString kApplyToAll = QStringLiteral("Apply to all");

// "Apply to all" is offered while other import items may still ask.
std::optional<QString> importApplyOption(const AssetImport& import, std::int64_t checked) {
    // With 5 import items and 3 checked the option is offered; at 5 of 5 no item is left that it
    // could apply to, so the alert comes without it.
    return static_cast<std::int64_t>(import.importItems().size()) != checked ? std::optional<QString>(kApplyToAll)
                                                                             : std::nullopt;
}

// The content page the selection actions work on: the current page of the shown
// content navigator; none when that chain is not there.
ContentPage* importsCurrentContentPage(DashboardController* dashboard) {
    // A dynamic_cast of a null pointer gives null, so a missing page and a page of another type
    // both end in nullptr here and on the next line.
    auto* navigator = dashboard ? dynamic_cast<ContentNavigator*>(dashboard->pageController()->currentPage()) : nullptr;
    return navigator ? dynamic_cast<ContentPage*>(navigator->contentPageController()->currentPage()) : nullptr;
}

// Collects the assets behind the selected items, kit by kit. Items without an asset are passed
// over, and the list is empty when no content page is shown, so callers need only test for
// emptiness. Nothing filters repeats: two selected items sharing one asset would put it in the
// list twice.
std::vector<std::shared_ptr<Asset>> importsSelectedAssets(DashboardController* dashboard) {
    std::vector<std::shared_ptr<Asset>> assets;
    ContentPage* page = importsCurrentContentPage(dashboard);
    if (page == nullptr) {
        return assets;
    }
    for (const std::shared_ptr<ScopeKit>& kit : page->itemSelection().kits()) {
        for (const std::shared_ptr<Item>& item : page->itemSelection().items(kit->kitID())) {
            if (std::shared_ptr<Asset> asset = item->asset()) {
                assets.push_back(std::move(asset));
            }
        }
    }
    return assets;
}

}  // namespace

// The overlay that covers the section page while an import runs: "Importing
// assets", then how many files are read and how many added. It goes when the
// import ends, however it ends: the last holder of this object is the import's
// progress handler, released when the run is over.
class DashboardImports::ImportProgress {
public:
    // Answers null when there is no host to cover. The progress handler takes that as nobody to
    // report to, and the import runs the same without an overlay.
    static std::shared_ptr<ImportProgress> show(QWidget* host) {
        if (host == nullptr) {
            return nullptr;
        }
        auto progress = std::make_shared<ImportProgress>();
        progress->overlay_ = showProgressOverlay(host);
        return progress;
    }

    ~ImportProgress() {
        // The run may be released off the GUI thread; the overlay goes on it.
        runMain([overlay = overlay_] {
            // The lambda works on its own copy of the pointer, since this object may be gone when
            // it runs. The copy is null when report() has already dismissed the overlay.
            if (overlay) {
                overlay->dismiss(false);
            }
        });
    }

    // Requires: on the GUI thread, as the import reports.
    void report(const AssetImport::ProgressState& state) {
        // Empty once a finished or failed state was reported, or when the widget has been
        // destroyed meanwhile; reports that still arrive are dropped.
        if (!overlay_) {
            return;
        }
        if (state.kind == AssetImport::ProgressState::Kind::failed ||
            state.kind == AssetImport::ProgressState::Kind::finished) {
            // At once: the items it waited for are there, and a fading sheet
            // would still take the clicks meant for them.
            overlay_->dismiss(false);
            // Forgotten at once, so that neither a later report nor the destructor dismisses it a
            // second time.
            overlay_.clear();
        } else if (const std::optional<QString> detail = progressDetail(state)) {
            // A state without a detail, such as preparing, leaves the text as it was.
            overlay_->detailLabel()->setText(*detail);
        }
    }

private:
    // Watches the overlay without owning it, and turns null when the widget is destroyed by
    // anyone.
    QPointer<LoadingOverlay> overlay_;
};

LoadingOverlay* DashboardImports::showProgressOverlay(QWidget* host) {
    auto* overlay = new LoadingOverlay(QStringLiteral("Importing assets"), QString());
    overlay->setObjectName(QStringLiteral("importProgressOverlay"));
    // Drawn whole now, not faded in at the next turns of the event loop: the
    // files' creation holds the GUI thread for a while once they are read, and
    // the closed panel would stay on screen meanwhile with no sign of the import.
    overlay->show(host, false, true);
    // repaint() paints before it returns; update() would only queue the painting for the event
    // loop that is about to be held up.
    overlay->repaint();
    return overlay;
}

// The line under the overlay's title, or nothing for a state that has no count to show. Processing
// with 3 completed of 12 gives "Reading 3 of 12"; creating with the same numbers gives "Adding 3
// of 12".
std::optional<QString> DashboardImports::progressDetail(const AssetImport::ProgressState& state) {
    const auto counted = [&state](const QString& doing) {
        // Each arg() fills the lowest marker left in the text. Chaining them works because `doing`
        // is one of two fixed words and brings no marker of its own.
        return QStringLiteral("%1 %2 of %3").arg(doing).arg(state.completed).arg(state.total);
    };
    switch (state.kind) {
    case AssetImport::ProgressState::Kind::processing: return counted(QStringLiteral("Reading"));
    case AssetImport::ProgressState::Kind::creating: return counted(QStringLiteral("Adding"));
    case AssetImport::ProgressState::Kind::preparing:
    case AssetImport::ProgressState::Kind::failed:
    case AssetImport::ProgressState::Kind::finished: return std::nullopt;
    }
    // Reached only by a value outside the enumeration. With no default label above, a compiler can
    // warn when a kind is added and not handled.
    return std::nullopt;
}

// Panel

ImportPanel::ImportPanel(QWidget* parent) : QFileDialog(parent) {
    // The rest of the constructor depends on this: it looks up the layout, the views and the name
    // field inside the dialog, and a native dialog has no such widgets to find.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    setWindowTitle(QStringLiteral("Import Assets"));
    setLabelText(QFileDialog::Accept, QStringLiteral("Done"));
    QStringList patterns;
    for (const std::string_view type : allAllowedFileTypes()) {
        patterns << QStringLiteral("*.") + toQString(type).toLower();
    }
    // The other usual spellings of the JPEG and TIFF endings, beside the patterns made from the
    // type list.
    patterns << QStringLiteral("*.jpeg") << QStringLiteral("*.tif");
    setNameFilter(QStringLiteral("Assets (%1)").arg(patterns.join(QLatin1Char(' '))));
    // The hint gets a new row below the dialog's own, across all its columns. Should the layout
    // not be a grid, the panel works without the hint.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        auto* message =
            new QLabel(QStringLiteral("Select a Folder or JPEG, PNG, GIF, TIFF, SVG, EPS, or PDF files"), this);
        message->setObjectName(QStringLiteral("importPanelMessage"));
        grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
    }
    // Never the program's working folder, which means nothing to the user.
    setDirectory(startFolder());
    // These are the object names Qt gives the views inside its own dialog, as is the name field's
    // below. A name that finds nothing is passed over, and that part then keeps Qt's behavior.
    for (const char* name : {"listView", "treeView"}) {
        if (QWidget* part = findChild<QWidget*>(QString::fromLatin1(name))) {
            part->installEventFilter(this);
        }
    }
    // Return in the name field reaches the dialog only as the field's signal, also
    // when the name completer's list has the keyboard and hands the key to the field
    // past any event filter: the signal is ours to answer, not Qt's accept().
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        // Cuts the connections from this signal to the dialog, Qt's own among them. It has to come
        // before the connect below, which it would otherwise undo too.
        QObject::disconnect(name, &QLineEdit::returnPressed, this, nullptr);
        connect(name, &QLineEdit::returnPressed, this, &ImportPanel::returnPressed);
    }
    // Qt renames the button "Open" while a folder is chosen (its press would enter
    // the folder); here it imports the folder, so it keeps saying "Done". These run
    // after Qt's own handlers of the same signals.
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        connect(name, &QLineEdit::textChanged, this, &ImportPanel::keepDoneTitle);
    }
    // Covers the selection models the views have at this moment; a view without one is passed
    // over.
    for (QAbstractItemView* view : findChildren<QAbstractItemView*>()) {
        if (QItemSelectionModel* selection = view->selectionModel()) {
            connect(selection, &QItemSelectionModel::selectionChanged, this, &ImportPanel::keepDoneTitle);
        }
    }
    connect(this, &QFileDialog::directoryEntered, this, &ImportPanel::keepDoneTitle);
}

// Puts the title back after Qt has changed it. The button is found by its standard role, Open,
// which a dialog in the accept-open mode uses for accepting whatever its text says. The text is
// set only when it differs, as the signals connected here come with every keystroke and change of
// selection.
void ImportPanel::keepDoneTitle() {
    auto* buttons = findChild<QDialogButtonBox*>();
    QPushButton* done = buttons != nullptr ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (done != nullptr && done->text() != QStringLiteral("Done")) {
        done->setText(QStringLiteral("Done"));
    }
}

// Takes the first folder that exists: the one accept() stored, then the user's pictures folder,
// then the home folder. A stored folder that was deleted since, or lies on a drive not connected
// now, fails isDir() and is passed over.
QString ImportPanel::startFolder() {
    if (const std::shared_ptr<UserDefaults> defaults = Config::standardDefaults()) {
        if (const std::optional<std::string> stored = defaults->string(kFolderSetting);
            stored && QFileInfo(toQString(*stored)).isDir()) {
            return toQString(*stored);
        }
    }
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

// The chosen folder when it is the whole choice. Two folders, a folder with a file beside it, or a
// single file give none, and Return then accepts the choice instead of entering anything.
std::optional<QString> ImportPanel::folderToOpen() const {
    const QStringList chosen = selectedFiles();
    if (chosen.size() == 1 && QFileInfo(chosen.front()).isDir()) {
        return chosen.front();
    }
    return std::nullopt;
}

// Enters the single chosen folder and answers true, or changes nothing and answers false. Both
// callers read the answer as whether Return has been dealt with.
bool ImportPanel::openChosenFolder() {
    const std::optional<QString> folder = folderToOpen();
    if (!folder) {
        return false;
    }
    setDirectory(*folder);
    // Nothing of the folder left behind stays chosen inside it.
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        name->clear();
    }
    for (QAbstractItemView* view : findChildren<QAbstractItemView*>()) {
        view->clearSelection();
    }
    return true;
}

// Return enters a single chosen folder, while a press of "Done" goes to accept() and imports that
// same folder. With any other choice the two do the same.
void ImportPanel::returnPressed() {
    if (!openChosenFolder()) {
        accept();
    }
}

// Sees the keys of the views it was installed on in the constructor. openChosenFolder() acts as
// well as tests, so it stands last in the condition: a key that fails the tests before it must not
// change the folder. Answering true keeps the key from the view and so from the dialog's default
// button.
bool ImportPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // In the lists the dialog's default button would take the folder as the import.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier &&
            openChosenFolder()) {
            return true;
        }
    }
    return QFileDialog::eventFilter(watched, event);
}

void ImportPanel::accept() {
    // Qt's own accept opens a chosen folder instead of taking it; the import takes
    // folders as they are, so whatever exists of the choice is taken now.
    QStringList chosen;
    // Paths that do not exist are dropped as long as one does: of three names with one mistyped,
    // the other two are imported.
    for (const QString& path : selectedFiles()) {
        if (QFileInfo::exists(path)) {
            chosen << path;
        }
    }
    // Separates a choice where nothing exists from no choice at all. The first goes to Qt and
    // leaves chosen_ as it was; the second goes on and closes the panel with an empty list, which
    // openImportPanel() turns into a null import.
    if (chosen.isEmpty() && !selectedFiles().isEmpty()) {
        QFileDialog::accept();  // a typed name that does not exist: Qt tells the user
        return;
    }
    chosen_ = chosen;
    // What is stored is the folder the panel shows, not the one chosen in it: taking "Logos"
    // inside "Work" remembers "Work", where startFolder() begins next time. An empty choice leaves
    // the stored folder alone.
    if (const std::shared_ptr<UserDefaults> defaults = Config::standardDefaults(); defaults && !chosen_.isEmpty()) {
        defaults->set(kFolderSetting, toStdString(directory().absolutePath()));
    }
    // Goes past QFileDialog::accept() on purpose, since that one would enter a chosen folder and
    // keep the panel open.
    QDialog::accept();
}

// Imports

DashboardImports::DashboardImports(DashboardController& dashboard) : dashboard_(&dashboard) {}

// For an import with no page to cover: it runs without the overlay, while warnings and a failure
// still come up as alerts.
void DashboardImports::processImport(std::shared_ptr<AssetImport> job, std::shared_ptr<Section> section,
                                     std::shared_ptr<Item> before) {
    runImport(std::move(job), std::move(section), std::move(before), nullptr);
}

// Starts `job` into `section`; what becomes of it arrives through the two handlers built here.
// `before` and `progressHost` may be null. Without a job or a section nothing happens, and no
// overlay appears either.
void DashboardImports::runImport(std::shared_ptr<AssetImport> job, std::shared_ptr<Section> section,
                                 std::shared_ptr<Item> before, QWidget* progressHost) {
    if (!job || !section) {
        return;
    }
    // Put up before createAll(), so it is there while the files are read. This local goes when the
    // method returns, which leaves the progress handler's copy to keep the overlay up for the rest
    // of the run.
    const std::shared_ptr<ImportProgress> shown = ImportProgress::show(progressHost);
    // The warning handler holds the dashboard without keeping it alive; the progress
    // handler reports into it while it exists.
    const QPointer<DashboardController> dashboard = dashboard_;
    AssetImport::WarningHandler warnings = [dashboard](AssetImport& running, std::int64_t checked,
                                                       const AssetImport::ImportWarning& warning,
                                                       AssetImport::Reply reply) {
        // With no dashboard there is nobody to ask, yet the import still waits for a reply, so it
        // is told to stop.
        if (!dashboard || DashboardController::current() == nullptr) {
            reply(AssetImport::ImportErrorResponse::stop(), false);
            return;
        }
        // Null means that warningAlert() has already replied itself and there is nothing to
        // present.
        if (AlertController* alert = warningAlert(running, checked, warning, std::move(reply))) {
            alert->present(dashboard);
        }
    };
    AssetImport::ProgressHandler progress = [dashboard, shown](AssetImport&, const AssetImport::ProgressState& state) {
        // Comes before the switch, so the overlay is already dismissed when a failure alert is
        // presented.
        if (shown) {
            shown->report(state);
        }
        switch (state.kind) {
        case AssetImport::ProgressState::Kind::failed: {
            // A failure that brings no error of its own gets an unknown one with a general
            // message, so the alert has something to say.
            const SyncError error = state.error.value_or(
                SyncError(SyncError::Code::unknown, std::string("There was a problem adding assets to Plimo")));
            if (dashboard) {
                failureAlert(error)->present(dashboard);
            }
            return;
        }
        // The push waits for the end of the run; the states reported along the way, below, start
        // none.
        case AssetImport::ProgressState::Kind::finished: Session::pushCurrent(); return;
        case AssetImport::ProgressState::Kind::processing:
        case AssetImport::ProgressState::Kind::creating:
        case AssetImport::ProgressState::Kind::preparing: return;
        }
    };
    job->createAll(std::move(section), std::move(before), std::move(warnings), std::move(progress));
}

// Builds the question for one warning and leaves presenting it to the caller. Each button replies
// through its own copy of `reply`, whose second argument says whether the answer also holds for
// the items still to come. A null result means the reply has been given here.
AlertController* DashboardImports::warningAlert(AssetImport& import, std::int64_t checked,
                                                const AssetImport::ImportWarning& warning, AssetImport::Reply reply) {
    using Response = AssetImport::ImportErrorResponse;
    // Nothing matched, so there is nothing to ask and the item is added as new. This must stay
    // ahead of the switch, where matches.front() needs at least one match.
    if (warning.matches.empty()) {
        reply(Response::create(), false);
        return nullptr;
    }
    const std::optional<QString> option = importApplyOption(import, checked);
    AlertController* alert = nullptr;
    // Copied because the buttons' handlers run later, when the warning passed in by reference may
    // be gone.
    const std::vector<std::shared_ptr<Item>> matches = warning.matches;
    switch (warning.kind) {
    case AssetImport::ImportWarning::Kind::dataMatch: {
        // The same file is in the space already. Placing it again unasked would add
        // a folder imported twice all over again; the user chooses, as for a name
        // already in the kit, in the words of every duplicate-or-reference question.
        const DuplicateOrReferencePrompt prompt = duplicateOrReferencePrompt();
        alert = new AlertController(prompt.title, prompt.message, option);
        alert->addAction(QStringLiteral("Skip"), AlertAction::Style::cancel,
                         [reply](AlertAction&, bool all) { reply(Response::skip(), all); });
        alert->addAction(QStringLiteral("Duplicate"), AlertAction::Style::defaultStyle,
                         [reply](AlertAction&, bool all) { reply(Response::create(), all); });
        // A reference points to one item, so with several matches the first is taken.
        alert->addAction(
            QStringLiteral("Reference"), AlertAction::Style::primary,
            [reply, first = matches.front()](AlertAction&, bool all) { reply(Response::reference(first), all); });
        break;
    }
    // Here the whole list of matches goes to the reply, not just the first as for a reference.
    case AssetImport::ImportWarning::Kind::bundleMatch:
        alert =
            new AlertController(QStringLiteral("Replacing asset"),
                                StyledText("This asset was found in this kit. Do you want to replace it with the one "
                                           "you\u2019re adding?"),
                                option);
        alert->addAction(QStringLiteral("Skip"), AlertAction::Style::cancel,
                         [reply](AlertAction&, bool all) { reply(Response::skip(), all); });
        alert->addAction(QStringLiteral("Replace"), AlertAction::Style::defaultStyle,
                         [reply, matches](AlertAction&, bool all) { reply(Response::replace(matches), all); });
        break;
    case AssetImport::ImportWarning::Kind::nameMatch: {
        // An item that is missing or has no name is called "Asset" in the question.
        const std::string name = warning.item && warning.item->name ? *warning.item->name : "Asset";
        // Settles both the wording and the choices. With one match it is clear what "Replace"
        // would replace; with two or more it is not, so only "Skip" and "Add as Duplicate" are
        // offered.
        const bool one = matches.size() == 1;
        const std::string message =
            one ? "An asset named \"" + name +
                      "\" was found in this kit. Do you want to replace it with the one you\u2019re adding? Adding "
                      "duplicates is not recommended."
                : "Multiple assets named \"" + name +
                      "\" were found in this kit. Are you sure you need another duplicate? Adding duplicates is not "
                      "recommended.";
        alert = new AlertController(
            one ? QStringLiteral("Asset with same name found") : QStringLiteral("Assets with same name found"),
            StyledText(message), option);
        alert->addAction(QStringLiteral("Skip"), AlertAction::Style::cancel, [reply](AlertAction&, bool all) {
            Session::trackEvent("Name Match", {{"action", "skipped"}});
            reply(Response::skip(), all);
        });
        alert->addAction(QStringLiteral("Add as Duplicate"), AlertAction::Style::defaultStyle,
                         [reply](AlertAction&, bool all) {
                             Session::trackEvent("Name Match", {{"action", "duplicate"}});
                             reply(Response::create(), all);
                         });
        if (one) {
            Session::trackEvent("Name Match", {{"action", "replace"}});
            alert->addAction(QStringLiteral("Replace"), AlertAction::Style::defaultStyle,
                             [reply, matches](AlertAction&, bool all) { reply(Response::replace(matches), all); });
        }
        break;
    }
    }
    alert->setObjectName(QStringLiteral("importWarningAlert"));
    // A stray click beside the alert would close it and, through the destroyed handler below, skip
    // the item without the user having chosen that.
    alert->setDismissOnClickOutside(false);
    if (warning.item) {
        alert->setImage(warning.item);
    }
    // An alert closed without a choice skips the item rather than leave the import
    // waiting for ever; after a choice this second reply does not count.
    QObject::connect(alert, &QObject::destroyed, [reply] { reply(Response::skip(), false); });
    return alert;
}

// Only the title depends on the kind of error: files of an unsupported type get a sentence of
// their own, the rest a plain "Error". The text is the error's message in both cases.
AlertController* DashboardImports::failureAlert(const SyncError& error) {
    auto* alert = new AlertController(error.code == SyncError::Code::invalidFile
                                          ? QStringLiteral("The assets you are trying to add are not supported")
                                          : QStringLiteral("Error"),
                                      StyledText(error.message), std::nullopt, QStringLiteral("Okay"));
    alert->setObjectName(QStringLiteral("importFailureAlert"));
    return alert;
}

// Answers the open panel, or null when the dashboard is busy or shows no space; `completion` is
// then never called. It is not called on a cancel either, only when the panel is accepted.
ImportPanel* DashboardImports::openImportPanel(ImportCompletion completion) {
    if (!dashboard_ || !dashboard_->isFree() || !dashboard_->scope()) {
        return nullptr;
    }
    auto* panel = new ImportPanel(dashboard_->window());
    // The panel deletes itself on closing, so a caller must not hold on to the returned pointer
    // beyond that.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(Qt::WindowModal);
    QObject::connect(panel, &QDialog::accepted, panel, [panel, completion = std::move(completion)] {
        std::vector<std::filesystem::path> paths;
        for (const QString& path : panel->chosenPaths()) {
            paths.emplace_back(path.toStdString());
        }
        // An accepted but empty choice is passed on as null, which the completion from
        // importInto() ignores.
        completion(paths.empty() ? nullptr : std::make_shared<AssetImport>(paths));
    });
    panel->open();
    return panel;
}

// Offers the color panel as a modal over the dashboard. The answer is null when the dashboard is
// busy or refuses the modal.
ColorPanel* DashboardImports::showColorPanel(ImportCompletion completion) {
    if (!dashboard_ || !dashboard_->isFree()) {
        return nullptr;
    }
    if (!colorPanel_) {
        colorPanel_ = new ColorPanel();
        // The modal deletes its content when it closes; the panel is made again next time.
    }
    // Set on every call, so a panel that still exists answers the latest caller and not the one it
    // was made for.
    colorPanel_->setCompletion(
        [completion = std::move(completion)](std::optional<QColor> color, std::optional<QString> name) {
            if (!color) {
                completion(nullptr);
                return;
            }
            auto job = std::make_shared<AssetImport>(toColorValue(*color));
            const std::vector<std::shared_ptr<ImportItem>> items = job->processedItems();
            if (!items.empty()) {
                // The name goes on the first item of the import. When the user gave none, the
                // item's name is cleared rather than left as the import set it.
                items.front()->name = name ? std::optional<std::string>(toStdString(*name)) : std::nullopt;
            }
            completion(std::move(job));
        });
    // presentModal() deletes content it refuses, so the pointer is handed out only when the panel
    // was really presented.
    ColorPanel* panel = colorPanel_;
    return dashboard_->presentModal(panel) ? panel : nullptr;
}

// The section imports may go into: the one on the page shown, if that page allows editing. Null
// otherwise, which keeps both methods that import into the shown section from opening their panel.
std::shared_ptr<Section> DashboardImports::shownSection() const {
    auto* page = dynamic_cast<KitSectionPage*>(importsCurrentContentPage(dashboard_));
    return page != nullptr && page->canEdit() ? page->section() : nullptr;
}

// Makes the completion that sends a panel's result into `section`. The section is held weakly
// because a panel can stay open for long: if it is gone by then the import is dropped, as is a
// null import from an empty choice.
DashboardImports::ImportCompletion DashboardImports::importInto(const std::shared_ptr<Section>& section) {
    return [this, weak = std::weak_ptr<Section>(section)](std::shared_ptr<AssetImport> import) {
        const std::shared_ptr<Section> target = weak.lock();
        if (!target || !import) {
            return;
        }
        // A chosen folder may hold hundreds of files: the section page says at once
        // that they are on their way.
        auto* page = dynamic_cast<KitSectionPage*>(importsCurrentContentPage(dashboard_));
        // The overlay covers the page only while it still shows the target section. If the user
        // has moved on to another place, the import runs without it.
        runImport(std::move(import), target, nullptr,
                  page != nullptr && page->section() == target ? static_cast<QWidget*>(page) : nullptr);
    };
}

// The section is settled before the panel opens, so the files go there even if another section is
// shown by the time the user accepts. The color variant below does the same.
ImportPanel* DashboardImports::importIntoShownSection() {
    const std::shared_ptr<Section> section = shownSection();
    return section ? openImportPanel(importInto(section)) : nullptr;
}

ColorPanel* DashboardImports::colorIntoShownSection() {
    const std::shared_ptr<Section> section = shownSection();
    return section ? showColorPanel(importInto(section)) : nullptr;
}

// File actions

bool DashboardImports::mayRemoveDownload(const Asset& asset) {
    // The file must be here, the asset synced at least once and its file not new; otherwise the
    // copy on this computer might be the only one. Colors are left alone whatever the rest says.
    // removableAssets() states the same rule as a query, so a change here belongs there too.
    return asset.isDownloaded() && asset.lastSync().has_value() && !asset.isFileNew() &&
           asset.assetType() != AssetType::color;
}

// Removes what the rule above allows and answers how many files that was; null entries and the
// others are skipped. It does not save: that is for the caller, on the context the assets belong
// to.
int DashboardImports::removeFiles(const std::vector<std::shared_ptr<Asset>>& assets) {
    int removed = 0;
    for (const std::shared_ptr<Asset>& asset : assets) {
        if (asset && mayRemoveDownload(*asset)) {
            asset->removeFile();
            ++removed;
        }
    }
    return removed;
}

int DashboardImports::removeDownloads(const std::vector<std::shared_ptr<Asset>>& assets) {
    const int removed = removeFiles(assets);
    // One save for the whole list, after the last file is removed.
    if (const std::shared_ptr<Session> session = Session::current()) {
        session->saveMainMOC();
    }
    return removed;
}

// Has the store do the filtering, so assets that do not qualify need not be loaded. The results
// belong to `context` and must be used on its queue. removeFiles() tests each of them once more
// before acting.
std::vector<std::shared_ptr<Asset>> DashboardImports::removableAssets(const std::optional<std::string>& spaceID,
                                                                      ObjectContext& context) {
    Predicate downloaded = equal("isDownloaded", true) && isNotNil("lastSync") && equal("isFileNew", false) &&
                           !isIn("type", {Value(std::string(rawValue(AssetType::color)))});
    if (spaceID) {
        // Narrows the query to one space; without an id it covers the assets of every space.
        downloaded = equal("scopeID", *spaceID) && downloaded;
    }
    return Asset::query(downloaded, {}, 0, &context);
}

void DashboardImports::removeDownloadsInBackground(std::optional<std::string> spaceID) {
    const std::shared_ptr<Session> session = Session::current();
    if (!session) {
        return;
    }
    // Thousands of files take a while: they go on the background context's queue,
    // and the page is refreshed on the GUI thread once they are gone.
    session->backgroundMOC()->perform(
        [weakSession = std::weak_ptr<Session>(session), spaceID = std::move(spaceID), self = weak_from_this()] {
            // The session may have ended while this waited in the queue; then no file is touched.
            const std::shared_ptr<Session> held = weakSession.lock();
            if (!held || !held->valid()) {
                return;
            }
            (void)removeFiles(removableAssets(spaceID, *held->backgroundMOC()));
            // Saved before the refresh is asked for, so the page is redrawn only after the change
            // is stored.
            held->saveBackgroundMOC();
            runMain([self] {
                // The weak pointer is locked only here, on the GUI thread: the background queue
                // never holds this object, so it cannot be the one to destroy it.
                if (const std::shared_ptr<DashboardImports> imports = self.lock()) {
                    imports->refreshCurrentPage();
                }
            });
        });
}

// The assets are gathered before the question is asked, and "Continue" removes those same ones
// whatever is selected by then. The work runs right in the button's handler, unlike the removals
// for a space or for everything, which go to the background.
void DashboardImports::removeDownloadsForSelectedItems() {
    const std::vector<std::shared_ptr<Asset>> assets = importsSelectedAssets(dashboard_);
    if (assets.empty()) {
        return;
    }
    auto* alert =
        new AlertController(QStringLiteral("Are you sure?"),
                            StyledText("This will remove the downloads for all selected items (" +
                                       std::to_string(assets.size()) + " and redownload them from the Plimo Cloud)."),
                            std::nullopt, QStringLiteral("Cancel"));
    alert->addAction(QStringLiteral("Continue"), AlertAction::Style::defaultStyle, [this, assets](AlertAction&, bool) {
        removeDownloads(assets);
        refreshCurrentPage();
    });
    presentAlert(alert);
}

void DashboardImports::removeDownloadsForCurrentSpace() {
    const std::shared_ptr<Scope> space = dashboard_ ? dashboard_->scope() : nullptr;
    if (!space) {
        return;
    }
    auto* alert = new AlertController(QStringLiteral("Remove?"),
                                      StyledText("This will remove all downloaded asset files in \"" + space->name() +
                                                 "\" and redownload from the Plimo Cloud."),
                                      std::nullopt, QStringLiteral("Cancel"));
    alert->setObjectName(QStringLiteral("removeSpaceDownloadsAlert"));
    // The id is taken when the question is made, so a switch to another space while the alert is
    // up does not change which space loses its files.
    alert->addAction(QStringLiteral("Continue"), AlertAction::Style::defaultStyle,
                     [this, spaceID = space->id()](AlertAction&, bool) { removeDownloadsInBackground(spaceID); });
    presentAlert(alert);
}

// Passes no space id to the background removal, which makes it cover every space. It needs no
// space to be shown.
void DashboardImports::removeAllDownloads() {
    auto* alert = new AlertController(
        QStringLiteral("Remove Asset Files"),
        StyledText("This will remove all downloaded asset files and redownload from the Plimo Cloud."), std::nullopt,
        QStringLiteral("Cancel"));
    alert->addAction(QStringLiteral("Continue"), AlertAction::Style::defaultStyle,
                     [this](AlertAction&, bool) { removeDownloadsInBackground(std::nullopt); });
    presentAlert(alert);
}

// Works at once, with no question, as the files themselves are not what is cleared. The navigator
// is refreshed once after the loop, also when nothing was selected.
void DashboardImports::clearCachesForSelectedItems() {
    for (const std::shared_ptr<Asset>& asset : importsSelectedAssets(dashboard_)) {
        asset->clearCaches();
    }
    if (auto* navigator =
            dashboard_ ? dynamic_cast<ContentNavigator*>(dashboard_->pageController()->currentPage()) : nullptr) {
        navigator->refresh();
    }
}

// Counts assets, not items: a selection made only of items without an asset answers false.
bool DashboardImports::hasSelectedAssets() const { return !importsSelectedAssets(dashboard_).empty(); }

// Takes the first asset of the selection and leaves the others. The answer is null when nothing is
// selected, the dashboard is gone or no panel could be made.
AssetExportPanel* DashboardImports::exportFirstSelectedAsset() {
    const std::vector<std::shared_ptr<Asset>> assets = importsSelectedAssets(dashboard_);
    AssetExportPanel* panel =
        assets.empty() || !dashboard_ ? nullptr : AssetExportPanel::make(assets.front(), dashboard_->window());
    if (panel != nullptr) {
        panel->open();
    }
    return panel;
}

// Tries the PDF form first, then the PNG. A form with no data, or with bytes Qt cannot decode,
// gives way to the next, and a null image means neither worked. Whether PDF bytes decode depends
// on the image plug-ins Qt finds.
QImage DashboardImports::printableImage(Asset& asset) {
    for (const FileCutType cut : {FileCutType::pdf, FileCutType::png}) {
        if (const std::optional<std::vector<std::uint8_t>> bytes = asset.data(cut)) {
            QImage image = QImage::fromData(bytes->data(), static_cast<int>(bytes->size()));
            if (!image.isNull()) {
                return image;
            }
        }
    }
    return {};
}

// True says that the print dialog was opened, not that anything was printed. The image is made
// beforehand, so no dialog appears for an asset that cannot be drawn.
bool DashboardImports::printFirstSelectedAsset() {
    const std::vector<std::shared_ptr<Asset>> assets = importsSelectedAssets(dashboard_);
    const QImage image = assets.empty() ? QImage() : printableImage(*assets.front());
    if (image.isNull() || !dashboard_) {
        return false;
    }
    // Shared because the dialog stays open after this method returns and works on the printer by
    // plain pointer. The copy in the accepted handler keeps the printer alive as long as that
    // connection exists.
    auto printer = std::make_shared<QPrinter>();
    auto* dialog = new QPrintDialog(printer.get(), dashboard_->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::accepted, dialog, [printer, image] {
        // The painter starts the print job here and ends it when it goes out of scope at the end
        // of the handler.
        QPainter painter(printer.get());
        const QRect page = painter.viewport();
        QSize size = image.size();
        // On a page of 2000 by 3000, an image of 4000 by 3000 is too wide and becomes 2000 by
        // 1500; one of 800 by 600 keeps its size.
        if (size.width() > page.width() || size.height() > page.height()) {
            size.scale(page.size(), Qt::KeepAspectRatio);  // scaled down only, never up
        }
        painter.drawImage(QRect(QPoint(0, 0), size), image);
    });
    dialog->open();
    return true;
}

// Takes over `alert` in either case: it is shown, or deleted when there is no dashboard left to
// show it on, so callers need not keep track of it.
void DashboardImports::presentAlert(AlertController* alert) {
    if (dashboard_) {
        alert->present(dashboard_);
    } else {
        alert->deleteLater();
    }
}

// Has the page redraw what a removal changed. A current page that is no DashboardPage is left as
// it is.
void DashboardImports::refreshCurrentPage() {
    if (!dashboard_) {
        return;
    }
    if (auto* page = dynamic_cast<DashboardPage*>(dashboard_->pageController()->currentPage())) {
        page->refresh();
    }
}

}  // namespace plimo::app
