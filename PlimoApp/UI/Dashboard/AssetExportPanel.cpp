#include "PlimoApp/UI/Dashboard/AssetExportPanel.hpp"

#include <QLineEdit>
#include <exception>
#include <filesystem>

#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"

namespace plimo::app {
namespace {

QString exportFilterOf(FileCutType cut) {
    return QStringLiteral("%1 (*.%2)").arg(toQString(name(cut)), toQString(fileExtension(cut)));
}

}  // namespace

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
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setWindowTitle(QStringLiteral("Export"));
    setLabelText(QFileDialog::Accept, QStringLiteral("Export"));
    QString fileName = toQString(asset_->defaultExportName());
    if (!cuts_.empty()) {
        QStringList filters;
        for (const FileCutType cut : cuts_) {
            filters << exportFilterOf(cut);
        }
        setNameFilters(filters);
        chosen_ = cuts_.front();
        fileName += QLatin1Char('.') + toQString(fileExtension(cuts_.front()));
        connect(this, &QFileDialog::filterSelected, this, [this](const QString& filter) {
            const auto found = std::find_if(cuts_.begin(), cuts_.end(),
                                            [&](FileCutType cut) { return exportFilterOf(cut) == filter; });
            if (found != cuts_.end()) {
                pickCut(static_cast<int>(found - cuts_.begin()));
            }
        });
    }
    selectFile(fileName);
    connect(this, &QFileDialog::fileSelected, this, &AssetExportPanel::write);
}

QString AssetExportPanel::renamed(const QString& name, std::optional<FileCutType> current, FileCutType picked) {
    QStringList parts = name.split(QLatin1Char('.'));
    if (!current || parts.size() < 2 || parts.last().toLower() != toQString(fileExtension(*current)).toLower()) {
        return name;
    }
    parts.last() = toQString(fileExtension(picked));
    return parts.join(QLatin1Char('.'));
}

void AssetExportPanel::pickCut(int index) {
    if (index < 0 || index >= static_cast<int>(cuts_.size())) {
        return;
    }
    const FileCutType picked = cuts_[static_cast<std::size_t>(index)];
    if (auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        field->setText(renamed(field->text(), chosen_, picked));
    }
    chosen_ = picked;
    const QString filter = exportFilterOf(picked);
    if (selectedNameFilter() != filter) {
        selectNameFilter(filter);
    }
}

QString AssetExportPanel::typedName() const {
    const auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return field ? field->text() : QString();
}

void AssetExportPanel::write(const QString& path) {
    if (!chosen_ || path.isEmpty()) {
        return;  // an asset without cuts writes nothing
    }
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
            alert->deleteLater();
        }
        emit exported(path, QString::fromUtf8(error.what()));
    }
}

}  // namespace plimo::app
