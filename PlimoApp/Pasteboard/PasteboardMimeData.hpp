// The Qt form of pasteboard items: a QMimeData that carries the framework's
// PasteboardItems and offers each of their types under its media types, making
// promised data only when a reader (this process, or another program through the
// clipboard or a drop) asks for one format.
//
// Several items under one format become one body: file and web addresses one
// "text/uri-list" line each; our own structured types ("application/x-plimo-…") a
// JSON array of the items' values in order (one item: its value alone); any other
// format the first item's bytes.
//
// GUI thread only: Qt asks for the data there, and writers live there.
#pragma once

#include <QMimeData>
#include <QStringList>
#include <vector>

#include "Platform/Pasteboard/PasteboardItem.hpp"

namespace plimo::app {

class PasteboardMimeData final : public QMimeData {
    Q_OBJECT

public:
    explicit PasteboardMimeData(std::vector<PasteboardItem> items);

    const std::vector<PasteboardItem>& items() const { return items_; }

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

    // Whether `mimeType` is one of our own structured formats, whose bodies are JSON.
    static bool isOwnStructuredFormat(const QString& mimeType);

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    const std::vector<PasteboardItem> items_;
    const QStringList formats_;  // fixed at construction: items declare their types up front
};

}  // namespace plimo::app
