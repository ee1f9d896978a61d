/*
 * Wraps a QClipboard as a pasteboard with a change count. The pasteboard's own changes raise
 * writing_ around the clipboard call, so the dataChanged handler skips them; clearContents() does
 * its own counting and writeItems() leaves the count alone. Reading hands the decoding to
 * MimeDataPasteboard.
 */
#include "PlimoApp/Pasteboard/QtPasteboard.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "PlimoApp/Pasteboard/MimeDataPasteboard.hpp"
#include "PlimoApp/Pasteboard/PasteboardMimeData.hpp"

namespace plimo::app {

QtPasteboard& QtPasteboard::general() {
    // Made once for the process's clipboard, which lives as long as the application.
    static QtPasteboard* pasteboard = new QtPasteboard(QGuiApplication::clipboard());
    return *pasteboard;
}

QtPasteboard::QtPasteboard(QClipboard* clipboard) : clipboard_(clipboard), watch_(std::make_unique<QObject>()) {
    if (clipboard_) {
        // watch_ is the context object: when it dies with the pasteboard the connection ends, and
        // the captured `this` is not used again.
        QObject::connect(clipboard_, &QClipboard::dataChanged, watch_.get(), [this] {
            if (!writing_) {
                ++changeCount_;  // another program (or another writer of ours) took the clipboard
            }
        });
    }
}

QtPasteboard::~QtPasteboard() = default;

int QtPasteboard::clearContents() {
    if (clipboard_) {
        writing_ = true;
        clipboard_->clear();
        writing_ = false;
    }
    return ++changeCount_;
}

bool QtPasteboard::writeItems(std::vector<PasteboardItem> items) {
    if (!clipboard_) {
        return false;
    }
    std::vector<PasteboardItem> all;
    // The old items are copied before setMimeData(), which deletes the object holding them.
    // Content of another program fails the cast and is replaced, not appended to.
    if (const auto* own = qobject_cast<const PasteboardMimeData*>(clipboard_->mimeData())) {
        all = own->items();
    }
    all.insert(all.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    writing_ = true;
    clipboard_->setMimeData(new PasteboardMimeData(std::move(all)));  // the clipboard takes it over
    writing_ = false;
    return true;
}

std::vector<PasteboardItem> QtPasteboard::items() const {
    const QMimeData* data = clipboard_ ? clipboard_->mimeData() : nullptr;
    return data != nullptr ? MimeDataPasteboard::itemsOf(*data) : std::vector<PasteboardItem>{};
}

}  // namespace plimo::app
