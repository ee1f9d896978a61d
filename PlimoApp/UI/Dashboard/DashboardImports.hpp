// The dashboard's one place that turns an import job into items and talks to the
// user about it: duplicates ("Replacing asset", "Asset with same name found",
// "Assets with same name found", and for a file already in the space the
// duplicate-or-reference question, with "Apply to all" while other items are still
// to come), failures ("The assets you are trying to add are not supported" or
// "Error"), and a push once the items exist. It is also the session's local-API
// delegate, so objects pasted in the design tool land here, and it runs the open
// panel that starts an import and the maintenance actions on downloaded files.
//
// Lives on the GUI thread; held by its dashboard (shared, so the session can hold
// it weakly as its delegate).
#pragma once

#include <QFileDialog>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/LocalAPI/LocalAPI.hpp"

namespace plimo {
class Asset;
class ObjectContext;
class Scope;
}  // namespace plimo

namespace plimo::app {

class AlertController;
class AssetExportPanel;
class ColorPanel;
class DashboardController;
class LoadingOverlay;

// The open panel of an import: Qt's own file dialog choosing several files, whose
// "Done" also takes the folders chosen (a native dialog cannot choose both). Return
// on a folder (typed, or picked in the list) opens it; only "Done" imports one. It
// opens in the folder of the last confirmed import, else the user's Pictures
// folder, else the home folder.
class ImportPanel : public QFileDialog {
    Q_OBJECT

public:
    // The user default that keeps the folder of the last confirmed import.
    static inline const char* kFolderSetting = "import-panel-folder";

    explicit ImportPanel(QWidget* parent);
    // The files and folders confirmed with "Done"; empty until then.
    const QStringList& chosenPaths() const { return chosen_; }
    // Where a new panel opens.
    static QString startFolder();

public slots:
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Return's target: the one folder the choice names, else none.
    std::optional<QString> folderToOpen() const;
    // Enters the folder the choice names, leaving nothing chosen; false without one.
    bool openChosenFolder();
    // Return in the name field: opens a named folder, else confirms the choice.
    void returnPressed();
    void keepDoneTitle();

    QStringList chosen_;
};

class DashboardImports final : public LocalAPIDelegate, public std::enable_shared_from_this<DashboardImports> {
public:
    using ImportCompletion = std::function<void(std::shared_ptr<AssetImport> import)>;

    explicit DashboardImports(DashboardController& dashboard);

    // Creates the items of `import` in `section` before `before` (none: at its end),
    // asking about duplicates and reporting failures in the dashboard.
    void processImport(std::shared_ptr<AssetImport> import, std::shared_ptr<Section> section,
                       std::shared_ptr<Item> before) override;

    // The alert that asks about `warning` for the item `checked` of `import`;
    // `reply` runs once with the choice (a closed alert skips the item). None when
    // the warning needs no question (no matches), in which case `reply` already ran.
    static AlertController* warningAlert(AssetImport& import, std::int64_t checked,
                                         const AssetImport::ImportWarning& warning, AssetImport::Reply reply);
    // The alert that reports a failed import.
    static AlertController* failureAlert(const SyncError& error);
    // The overlay "Importing assets" over `host` (a section page) while an import
    // into its section runs; and the line under it for `state` ("Reading 3 of 40",
    // "Adding 3 of 40"), none for the states that change nothing.
    static LoadingOverlay* showProgressOverlay(QWidget* host);
    static std::optional<QString> progressDetail(const AssetImport::ProgressState& state);

    // Opens the import panel as a sheet of the dashboard's window. With a confirmed
    // choice `completion` gets the import of the chosen files and folders (none for
    // an empty choice); a cancelled panel never calls it. Nothing opens, and none is
    // answered, while a panel or blocker covers the dashboard or no space is shown.
    ImportPanel* openImportPanel(ImportCompletion completion);
    // The colour panel (made once, kept), presented over the dashboard: "Create"
    // gives `completion` the import of one colour named as entered (none when
    // cancelled or no colour). Nothing while a panel or blocker covers the dashboard.
    ColorPanel* showColorPanel(ImportCompletion completion);

    // File ▸ Import…: the import panel, whose choice goes to the end of the section
    // shown; nothing while no section page the user may edit shows.
    ImportPanel* importIntoShownSection();
    // Insert ▸ Color…: the colour panel, whose colour becomes an asset at the end of
    // the section shown; nothing while no section page the user may edit shows.
    ColorPanel* colorIntoShownSection();

    // Whether removing `asset`'s download may lose nothing: its file is on the
    // server (synced, not replaced since) and it is no colour.
    static bool mayRemoveDownload(const Asset& asset);
    // Removes the downloaded files of `assets` (of the main context) that
    // mayRemoveDownload() allows and saves; returns how many went.
    static int removeDownloads(const std::vector<std::shared_ptr<Asset>>& assets);
    // The downloaded assets of the space `spaceID` (none: of every space) in
    // `context` whose downloads may go. Requires: on `context`'s queue.
    static std::vector<std::shared_ptr<Asset>> removableAssets(const std::optional<std::string>& spaceID,
                                                               ObjectContext& context);

    // The confirmed maintenance actions of the File menu: the selected items' files,
    // and, on the session's background context, the shown space's and every file.
    void removeDownloadsForSelectedItems();
    void removeDownloadsForCurrentSpace();
    void removeAllDownloads();
    void clearCachesForSelectedItems();

    // Whether File ▸ Import… and Insert ▸ Color… have a section to add to, and
    // whether the selection holds an asset for the File menu's selection actions.
    bool canAddToShownSection() const { return shownSection() != nullptr; }
    bool hasSelectedAssets() const;

    // File ▸ Export…: the export panel of the first selected asset; none without a
    // downloaded one.
    AssetExportPanel* exportFirstSelectedAsset();
    // File ▸ Print…: the print dialog for the first selected asset's picture (its
    // PDF cut, else its PNG cut), drawn scaled down to the page; false when there
    // is nothing to print.
    bool printFirstSelectedAsset();
    // The picture that printing `asset` prints; none without a readable cut.
    static QImage printableImage(Asset& asset);

private:
    class ImportProgress;

    // processImport(), covering `progressHost` (when given) with the import's
    // progress until it ends.
    void runImport(std::shared_ptr<AssetImport> job, std::shared_ptr<Section> section, std::shared_ptr<Item> before,
                   QWidget* progressHost);
    // The section of the section page shown, when the user may add to it.
    std::shared_ptr<Section> shownSection() const;
    // Hands an import to processImport() at the end of `section`, while it exists.
    ImportCompletion importInto(const std::shared_ptr<Section>& section);
    void presentAlert(AlertController* alert);
    void refreshCurrentPage();
    // Removes what removableAssets() lists on the session's background context,
    // saves it, then refreshes the page shown.
    void removeDownloadsInBackground(std::optional<std::string> spaceID);
    // removeDownloads() without the save. Requires: on the assets' context's queue.
    static int removeFiles(const std::vector<std::shared_ptr<Asset>>& assets);

    QPointer<DashboardController> dashboard_;
    QPointer<ColorPanel> colorPanel_;
};

}  // namespace plimo::app
