// The save panel that exports one downloaded asset in a file cut the user picks:
// Qt's file dialog, window-modal over the dashboard, titled "Export", with one name
// filter per cut the asset offers (the shared ExportViewController). Picking another
// cut swaps the name's last extension when it is still the previous cut's (in any
// letter case); a name the
// user gave another extension, or none, stays as typed. "Export" writes the cut to
// the chosen path in one step (an old file there is replaced only by a complete
// new one); a failure is logged and shown as "Export failed" with the reason.
//
// GUI thread only; the panel deletes itself when closed.
#pragma once

#include <QFileDialog>
#include <memory>
#include <optional>
#include <vector>

#include "PlimoCore/Models/General/FileCutType.hpp"

namespace plimo {
class Asset;
}

namespace plimo::app {

class AssetExportPanel : public QFileDialog {
    Q_OBJECT

public:
    // The panel for `asset` over `parent`'s window, not yet open; none when the
    // asset is not downloaded.
    static AssetExportPanel* make(const std::shared_ptr<Asset>& asset, QWidget* parent);

    // `name` after the user picked `picked` while `current` was chosen: its last
    // extension replaced when it is `current`'s, else `name` itself.
    static QString renamed(const QString& name, std::optional<FileCutType> current, FileCutType picked);

    const std::vector<FileCutType>& cuts() const { return cuts_; }
    std::optional<FileCutType> chosenCut() const { return chosen_; }
    // Picks the cut at `index` of cuts(), as the filter list does.
    void pickCut(int index);
    // The name field's text.
    QString typedName() const;

signals:
    // The export ended: written, or failed with `error` (empty when written).
    void exported(const QString& path, const QString& error);

private:
    AssetExportPanel(std::shared_ptr<Asset> asset, std::vector<FileCutType> cuts, QWidget* parent);
    void cutPicked(FileCutType picked);
    void write(const QString& path);

    const std::shared_ptr<Asset> asset_;
    const std::vector<FileCutType> cuts_;
    std::optional<FileCutType> chosen_;
};

}  // namespace plimo::app
