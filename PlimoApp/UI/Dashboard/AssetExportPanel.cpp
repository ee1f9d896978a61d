/*
 * Runs the export of one asset through a save dialog. make() creates the panel, the constructor
 * preselects the first cut and its file name, and each later choice arrives in cutPicked(), which
 * updates the name and then chosen_. Accepting the dialog calls write(), which exports chosen_ and
 * emits exported() on success and on failure alike.
 */
#include "PlimoApp/UI/Dashboard/AssetExportPanel.hpp"

#include <QLineEdit>
#include <QPointer>
#include <exception>
#include <filesystem>

#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/UI/Panels/ExportAccessory/ExportViewController.hpp"

namespace plimo::app {

// The only way to build a panel; the constructor relies on the null check made here.
AssetExportPanel* AssetExportPanel::make(const std::shared_ptr<Asset>& asset, QWidget* parent) {
    if (!asset || !asset->isDownloaded()) {
        return nullptr;
    }
    return new AssetExportPanel(asset, asset->availableCuts(), parent);
}

AssetExportPanel::AssetExportPanel(std::shared_ptr<Asset> asset, std::vector<FileCutType> cuts, QWidget* parent)
    : QFileDialog(parent), asset_(std::move(asset)), cuts_(std::move(cuts)) {
    setObjectName(QStringLiteral("assetExportPanel"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    // cutPicked() and typedName() look up the "fileNameEdit" field, which exists only in Qt's own
    // dialog.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setWindowTitle(QStringLiteral("Export"));
    setLabelText(QFileDialog::Accept, QStringLiteral("Export"));
    QString fileName = toQString(asset_->defaultExportName());
    if (!cuts_.empty()) {
        chosen_ = cuts_.front();
        fileName += QLatin1Char('.') + toQString(fileExtension(cuts_.front()));
        // The shared format accessory lists the cuts and reports every choice here.
        ExportViewController& formats =
            ExportViewController::shared([panel = QPointer<AssetExportPanel>(this)](FileCutType picked) {
                // The shared controller can outlive this panel, so the callback checks a guarded
                // pointer.
                if (panel) {
                    panel->cutPicked(picked);
                }
            });
        formats.attach(*this);
        formats.setTypes(cuts_);
    }
    selectFile(fileName);
    connect(this, &QFileDialog::fileSelected, this, &AssetExportPanel::write);
}

// With a current extension "png" and a picked "svg", "Logo.v2.PNG" becomes "Logo.v2.svg", while
// "Logo" and "Logo.txt" come back unchanged. Without a current cut the name is kept too.
QString AssetExportPanel::renamed(const QString& name, std::optional<FileCutType> current, FileCutType picked) {
    QStringList parts = name.split(QLatin1Char('.'));
    if (!current || parts.size() < 2 || parts.last().toLower() != toQString(fileExtension(*current)).toLower()) {
        return name;
    }
    parts.last() = toQString(fileExtension(picked));
    return parts.join(QLatin1Char('.'));
}

// An index outside the list is ignored. The choice reaches cutPicked() by way of the filter
// signal, not by a direct call.
void AssetExportPanel::pickCut(int index) {
    if (index < 0 || index >= static_cast<int>(cuts_.size())) {
        return;
    }
    const QString filter = ExportViewController::nameFilter(cuts_[static_cast<std::size_t>(index)]);
    selectNameFilter(filter);
    emit filterSelected(filter);  // as a choice in the list reports it
}

void AssetExportPanel::cutPicked(FileCutType picked) {
    if (auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        // The name is changed before chosen_, because renamed() must compare it with the previous
        // cut's extension.
        field->setText(renamed(field->text(), chosen_, picked));
    }
    chosen_ = picked;
}

QString AssetExportPanel::typedName() const {
    const auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return field ? field->text() : QString();
}

void AssetExportPanel::write(const QString& path) {
    if (!chosen_ || path.isEmpty()) {
        return;  // an asset without cuts writes nothing
    }
    // An exception from the export is caught here, so it does not travel on into Qt's signal
    // delivery.
    try {
        asset_->exportFile(*chosen_, std::filesystem::path(path.toStdString()));
        emit exported(path, QString());
    } catch (const std::exception& error) {
        log::error("Failed to export asset",
                   Logger::Extra({{"error", std::string(error.what())}, {"type", std::string(rawValue(*chosen_))}}));
        auto* alert = new AlertController(QStringLiteral("Export failed"), StyledText(error.what()), std::nullopt,
                                          QStringLiteral("Okay"));
        alert->setObjectName(QStringLiteral("exportFailedAlert"));
        if (parentWidget() != nullptr) {
            alert->present(parentWidget());
        } else {
            // With no parent to present it over, the alert is discarded, and the log and the
            // signal carry the error.
            alert->deleteLater();
        }
        emit exported(path, QString::fromUtf8(error.what()));
    }
}

}  // namespace plimo::app
