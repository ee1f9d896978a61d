// The framework's Pasteboard over the application's clipboard (QClipboard). Writes
// put a PasteboardMimeData on the clipboard, so promised data is made only when a
// program pastes; reads go through MimeDataPasteboard, so our own items come back
// with their writers and other programs' content in the framework's types.
//
// The change count rises with every clearContents() and every time another
// program takes the clipboard. GUI thread only, like QClipboard.
#pragma once

#include <QObject>
#include <QPointer>

#include "Platform/Pasteboard/Pasteboard.hpp"

class QClipboard;

namespace plimo::app {

class QtPasteboard final : public Pasteboard {
public:
    // The general clipboard of the application. Requires: a QGuiApplication.
    static QtPasteboard& general();

    explicit QtPasteboard(QClipboard* clipboard);
    ~QtPasteboard() override;
    QtPasteboard(const QtPasteboard&) = delete;
    QtPasteboard& operator=(const QtPasteboard&) = delete;

    int clearContents() override;
    // Appends to what this pasteboard wrote since the last clear; the clipboard then
    // offers all of it. Never refused.
    [[nodiscard]] bool writeItems(std::vector<PasteboardItem> items) override;
    std::vector<PasteboardItem> items() const override;
    int changeCount() const override { return changeCount_; }

private:
    QPointer<QClipboard> clipboard_;
    std::unique_ptr<QObject> watch_;  // the connection to the clipboard's change notice
    int changeCount_ = 0;
    bool writing_ = false;  // our own change of the clipboard is under way
};

}  // namespace plimo::app
