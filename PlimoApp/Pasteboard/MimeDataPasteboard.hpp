// A read-only pasteboard over Qt's mime data: the clipboard's, or a drop's. Our
// own PasteboardMimeData gives back its items as written (with their writers, so
// the objects behind them are found without a look-up); any other mime data is
// read into items of the framework's types: one per address of a "text/uri-list"
// (files as file addresses, the first also with the list of all their paths), one
// per element of our own structured formats' JSON arrays, and the images and text
// on the first item.
//
// What comes from another program is not trusted: a structured body that is not
// JSON, or larger than kMaxStructuredBytes, is left out, and nothing read here is
// used but as data. GUI thread only, like the mime data.
#pragma once

#include <QPointer>

#include "Platform/Pasteboard/Pasteboard.hpp"

class QMimeData;

namespace plimo::app {

class MimeDataPasteboard final : public Pasteboard {
public:
    static constexpr qsizetype kMaxStructuredBytes = 8 * 1024 * 1024;

    // `data` may be none (an empty pasteboard) and may go away: then it reads empty.
    explicit MimeDataPasteboard(const QMimeData* data);

    // Refused: nothing is written to another program's data.
    int clearContents() override { return 0; }
    [[nodiscard]] bool writeItems(std::vector<PasteboardItem>) override { return false; }
    std::vector<PasteboardItem> items() const override;
    int changeCount() const override { return 0; }

    // The items of `data`, as items() reads them.
    static std::vector<PasteboardItem> itemsOf(const QMimeData& data);

private:
    QPointer<const QMimeData> data_;
};

}  // namespace plimo::app
