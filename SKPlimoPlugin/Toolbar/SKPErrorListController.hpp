// The list of objects a sync could not move: those Plimo refused in a push, or
// whose design data a pull could not load. Each row has the colour (and hex text)
// or the object's preview and name, and the message: 422 x 56 rows, and Done. A
// window-modal sheet over the document window; main thread only.
#pragma once

#include <QDialog>
#include <memory>

#include "SKPlimoPlugin/Sync/SKPDiff.hpp"
#include "SKPlimoPlugin/Toolbar/SKPPreviewGenerator.hpp"

class QListView;

namespace skp {

class ErrorListModel;

inline constexpr int kErrorRowWidth = 422;
inline constexpr int kErrorRowHeight = 56;

class SKPErrorListController : public QDialog {
    Q_OBJECT
public:
    SKPErrorListController(SyncObjectList objects, QWidget* parent,
                           PreviewSource previews = PreviewSource::fromSharedManager());
    ~SKPErrorListController() override;

    const SyncObjectList& objects() const { return objects_; }
    QListView& list() { return *list_; }

    // The row's title: a colour's hex text, else the object's name or "Unnamed".
    static QString titleForObject(const SKPSyncObject& object);
    // The preview of a row that is no colour: the document's side when the object is
    // in the document, else the kit's; null until it arrives (the row repaints then).
    QImage preview(const SKPSyncObject& object);

private:
    SyncObjectList objects_;
    std::unique_ptr<ErrorListModel> model_;
    SKPPreviewCache previews_;
    QListView* list_ = nullptr;
};

}  // namespace skp
