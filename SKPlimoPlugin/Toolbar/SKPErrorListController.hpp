// The list of objects that Plimo refused in a push, each with its colour (and hex
// text) or name, and the message Plimo sent: 422 x 56 rows, and Done. A
// window-modal sheet over the document window; main thread only.
#pragma once

#include <QDialog>
#include <memory>

#include "SKPlimoPlugin/Sync/SKPDiff.hpp"

class QListView;

namespace skp {

class ErrorListModel;

inline constexpr int kErrorRowWidth = 422;
inline constexpr int kErrorRowHeight = 56;

class SKPErrorListController : public QDialog {
    Q_OBJECT
public:
    SKPErrorListController(SyncObjectList objects, QWidget* parent);
    ~SKPErrorListController() override;

    const SyncObjectList& objects() const { return objects_; }
    QListView& list() { return *list_; }

    // The row's title: a colour's hex text, else the object's name or "Unnamed".
    static QString titleForObject(const SKPSyncObject& object);

private:
    SyncObjectList objects_;
    std::unique_ptr<ErrorListModel> model_;
    QListView* list_ = nullptr;
};

}  // namespace skp
