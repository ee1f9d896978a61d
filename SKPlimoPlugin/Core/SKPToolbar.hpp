// What the manager asks of a document's toolbar: the state each plug-in status
// shows, and the drop a drag from the application made. The toolbar window itself
// implements it; the manager keeps one per document.
#pragma once

namespace skp {

class SKPToolbar {
public:
    virtual ~SKPToolbar() = default;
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
