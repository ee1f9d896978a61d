// The window of one document: the layer list on the left and the canvas on the
// right, inside a splitter named "MSSplitView"; the canvas is named
// "MSContentDrawView", as plug-ins look for it. Selecting in the list selects in
// the document; a double click (or F2) on a layer renames it.
#pragma once

#include <QMainWindow>

class QTreeWidget;

namespace sk {

class SketchDocument;

class DocumentWindow : public QMainWindow {
    Q_OBJECT
public:
    DocumentWindow();

    // Shows `document`'s pages, layers and selection.
    void show(const SketchDocument& document);
    QTreeWidget& layerList() { return *layerList_; }

signals:
    // The user changed the selection in the list: the selected layers' ids.
    void selectionEdited(const QStringList& ids);
    // The user gave the layer `id` the name `name` in the list.
    void layerRenamed(const QString& id, const QString& name);
    // Items of the application were dropped on the window (their JSON).
    void itemsDropped(const QByteArray& items);
    void becameKey();
    void resignedKey();
    void closing();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QTreeWidget* layerList_;
    bool showing_ = false;  // set while show() fills the list, whose changes are not the user's
};

}  // namespace sk
