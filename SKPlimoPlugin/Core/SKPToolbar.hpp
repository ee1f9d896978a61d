// What the manager and the script half ask of a document's toolbar: its document
// and that document's sync state, the state each plug-in status shows, and the
// drop a drag from the application made. The toolbar window itself implements it;
// the manager keeps one per document.
#pragma once

#include <memory>

namespace sk {
class Document;
}

namespace skp {

class SKPStorage;

class SKPToolbar {
public:
    virtual ~SKPToolbar() = default;
    // The document this toolbar serves.
    virtual sk::Document& document() = 0;
    // The document's one sync state, which the toolbar's flows and the script half
    // share; none once the toolbar's views went with the document's window.
    virtual std::shared_ptr<SKPStorage> storage() = 0;
    virtual void enable() = 0;
    virtual void disableForRestart() = 0;
    virtual void disableForPlimoUpdate() = 0;
    virtual void disableForSketchUpdate() = 0;
    virtual void disableForInvalidPlugin() = 0;
    virtual void disableForPlimoLaunch() = 0;
    virtual void didDetectDragToDocument() = 0;
    virtual void updateStatus(int code) = 0;
    virtual void sendPasteboardDataToPlimo() = 0;
    virtual void actuallyClose() = 0;
};

}  // namespace skp
