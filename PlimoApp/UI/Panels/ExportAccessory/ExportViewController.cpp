#include "PlimoApp/UI/Panels/ExportAccessory/ExportViewController.hpp"

#include <QFileDialog>
#include <algorithm>
#include <string>

namespace plimo::app {

namespace {

QString exportFilterTitle(const QString& nameFilter) {
    // A filter reads "Title (*.ext)"; a bare title is accepted too.
    const qsizetype patterns = nameFilter.indexOf(QLatin1Char('('));
    return (patterns < 0 ? nameFilter : nameFilter.left(patterns)).trimmed();
}

}  // namespace

ExportViewController& ExportViewController::shared(Handler handler) {
    static ExportViewController* instance = new ExportViewController();  // lives as long as the process
    instance->handler_ = std::move(handler);
    return *instance;
}

QString ExportViewController::nameFilter(FileCutType type) {
    const std::string_view title = name(type);
    const std::string_view extension = fileExtension(type);
    return QStringLiteral("%1 (*.%2)")
        .arg(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
             QString::fromUtf8(extension.data(), static_cast<qsizetype>(extension.size())));
}

void ExportViewController::attach(QFileDialog& dialog) {
    detach();
    dialog_ = &dialog;
    dialog.setNameFilters(nameFilters_);
    filterConnection_ = QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                                         [this](const QString& filter) { selectFormat(filter); });
    // Some dialogs (the desktop's own) report no filter changes: the filter in place
    // when the user saves is the final choice.
    acceptConnection_ = QObject::connect(&dialog, &QDialog::accepted, &dialog,
                                         [this, target = &dialog] { selectFormat(target->selectedNameFilter()); });
}

void ExportViewController::detach() {
    QObject::disconnect(filterConnection_);
    QObject::disconnect(acceptConnection_);
    dialog_.clear();
}

void ExportViewController::setTypes(const std::vector<FileCutType>& types) {
    selectedType_ = types.empty() ? std::nullopt : std::optional<FileCutType>(types.front());
    nameFilters_.clear();
    for (FileCutType type : types) {
        nameFilters_.append(nameFilter(type));
    }
    if (dialog_) {
        dialog_->setNameFilters(nameFilters_);
    }
}

void ExportViewController::selectFormat(const QString& nameFilter) {
    const QString title = exportFilterTitle(nameFilter);
    if (title.isEmpty()) {
        return;
    }
    const std::optional<FileCutType> type = fileCutTypeFromRawValue(title.toUpper().toStdString());
    if (!type) {
        return;
    }
    selectedType_ = type;
    if (handler_) {
        // A copy: the handler may start another export, which replaces it.
        const Handler handler = handler_;
        handler(*type);
    }
}

bool fileCutTypesContain(const std::vector<FileCutType>& types, FileCutType type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

}  // namespace plimo::app
