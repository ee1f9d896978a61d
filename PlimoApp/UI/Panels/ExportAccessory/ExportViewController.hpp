// The format choice of the export dialog: one name filter per file cut that the asset
// offers, titled with the cut's name and its extension ("SVG (*.svg)", "Sketch
// (*.json)"). The process keeps one instance; each export hands it a new handler,
// attaches its dialog and sets the asset's cuts. Every choice of a filter, and the
// filter in place when the dialog is accepted, reaches the handler. GUI thread only.
#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "PlimoCore/Models/General/FileCutType.hpp"

class QFileDialog;

namespace plimo::app {

class ExportViewController {
public:
    using Handler = std::function<void(FileCutType)>;

    // The one instance, created on first use with no selected type and kept for the
    // life of the process. Every call replaces the handler; the selected type and the
    // filters stay as they were.
    static ExportViewController& shared(Handler handler);

    ExportViewController(const ExportViewController&) = delete;
    ExportViewController& operator=(const ExportViewController&) = delete;

    // Makes `dialog` show the filters and report choices here, and the dialog attached
    // before (if still open) no longer report. The dialog is not owned.
    void attach(QFileDialog& dialog);

    // Offers `types` in list order; the selected type becomes the first one (none for
    // an empty list), and the attached dialog's filters are replaced.
    void setTypes(const std::vector<FileCutType>& types);

    // A filter chosen in the dialog: its title, upper-cased, names the cut by raw value.
    // An empty filter or a title that names no cut changes nothing; otherwise the
    // selected type becomes that cut and the handler, when there is one, is called,
    // even when the cut was already selected.
    void selectFormat(const QString& nameFilter);

    std::optional<FileCutType> selectedType() const { return selectedType_; }
    const QStringList& nameFilters() const { return nameFilters_; }

    // The filter offered for `type`, for example "Sketch (*.json)".
    static QString nameFilter(FileCutType type);

private:
    ExportViewController() = default;
    void detach();

    std::optional<FileCutType> selectedType_;
    Handler handler_;
    QStringList nameFilters_;
    QPointer<QFileDialog> dialog_;
    QMetaObject::Connection filterConnection_;
    QMetaObject::Connection acceptConnection_;
};

// True when `types` holds `type`; false for an empty list.
bool fileCutTypesContain(const std::vector<FileCutType>& types, FileCutType type);

}  // namespace plimo::app
