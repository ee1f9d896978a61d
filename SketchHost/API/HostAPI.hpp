// What a plug-in of the design-tool stand-in sees of its host: the documents, their
// per-plug-in values, the windows and menus, the current event's modifiers and the
// host's scripted actions. Header-only, so a plug-in module needs nothing of the
// host but these declarations, Qt and nlohmann-json.
//
// A plug-in module exports one C function, kPluginEntryName, of type PluginStart.
// The host calls it once, on the main thread, with the version of these interfaces
// it offers; a module built for another version refuses by returning false. A
// started module may also export kPluginStopName, of type PluginStop: the host
// calls it once before it lets go of its documents and of itself, however it ends
// (also without ever running, say after refusing the document on its command
// line); the module lets go of everything of the host's there.
// Everything here lives on the main thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QtCore/Qt>
#include <nlohmann/json.hpp>

class QMainWindow;
class QMenu;

namespace sk {

inline constexpr int kHostAPIVersion = 2;
inline constexpr const char* kPluginEntryName = "plimo_sketch_plugin_start";
inline constexpr const char* kPluginStopName = "plimo_sketch_plugin_stop";

// The clipboard formats shared with the application (JSON; several items one array).
inline constexpr const char* kItemMimeType = "application/x-plimo-item";
inline constexpr const char* kSketchMimeType = "application/x-plimo-sketch";

// Per-document values and legacy metadata.
class DocumentData {
public:
    virtual ~DocumentData() = default;
    virtual std::string objectID() const = 0;
    // The values stored for `pluginID` (an object, empty when none).
    virtual nlohmann::ordered_json userInfo(const std::string& pluginID) const = 0;
    // Older documents' metadata under `key`; null when absent.
    virtual nlohmann::ordered_json metadataForKey(const std::string& key) const = 0;
};

// One layer, symbol master or style of a document.
struct DocumentObject {
    std::string objectID;
    std::string name;
    std::string className;
};

class Document {
public:
    virtual ~Document() = default;
    // The file's name without extension.
    virtual std::string name() const = 0;
    virtual DocumentData& documentData() = 0;
    // The document's window (the canvas is the widget named "MSContentDrawView"
    // inside "MSSplitView"); none in a host without windows.
    virtual QMainWindow* documentWindow() = 0;
    virtual std::vector<DocumentObject> layers() const = 0;
    virtual std::vector<std::string> selection() const = 0;
    virtual void removeSelection() = 0;

    // The content the script half reads and writes. A host without content
    // answers nothing and refuses writes (std::logic_error).
    //
    // The document format version ("version" of the file's meta data).
    virtual int formatVersion() const { return 0; }
    // The layer `objectID` with its sub-layers; null when there is none.
    virtual nlohmann::ordered_json layerJSON(const std::string& /*objectID*/) const { return nullptr; }
    // Calls `visit` with every layer, parents before children, in one walk.
    virtual void forEachLayerJSON(const std::function<void(const nlohmann::ordered_json&)>& visit) const {
        for (const DocumentObject& layer : layers()) {
            visit(layerJSON(layer.objectID));
        }
    }
    // A file the document keeps beside its JSON, such as an image its layers name
    // ("images/<name>.png"); none when it has no such file.
    virtual std::optional<std::string> fileData(const std::string& /*name*/) const { return std::nullopt; }
    // A document list: "layerStyles", "layerTextStyles" or "colorAssets" (an array).
    virtual nlohmann::ordered_json documentList(const std::string& /*list*/) const {
        return nlohmann::ordered_json::array();
    }
    // Layers keep the ids they carry unless the document has them already.
    // Puts `layer` in the place of a layer; the id it took, none when there is none.
    // A symbol master put in the place of a master keeps that master's symbol id.
    virtual std::optional<std::string> replaceLayer(const std::string& /*objectID*/, nlohmann::ordered_json /*layer*/) {
        return std::nullopt;
    }
    // Adds a layer beside `besideID` (else at the end of the first page); its id.
    virtual std::string addLayer(nlohmann::ordered_json /*layer*/, const std::optional<std::string>& /*besideID*/) {
        throw std::logic_error("this document takes no layers");
    }
    // Adds or replaces (by "do_objectID") an entry of a document list; its id.
    virtual std::string putDocumentObject(const std::string& /*list*/, nlohmann::ordered_json /*object*/) {
        throw std::logic_error("this document takes no shared objects");
    }
    // Puts `object` in the place of the entry at `index` of a document list (as
    // documentList() lists it), which reaches an entry without an id; its id.
    virtual std::string replaceDocumentObject(const std::string& /*list*/, std::size_t /*index*/,
                                              nlohmann::ordered_json /*object*/) {
        throw std::logic_error("this document takes no shared objects");
    }
    // Selects exactly `ids`; throws std::invalid_argument for an unknown one.
    virtual void select(const std::vector<std::string>& /*ids*/) {}
};

// The only way a plug-in writes into a document: `value` under `key` of the
// document's values for `pluginID`; null removes the key.
class PluginCommand {
public:
    virtual ~PluginCommand() = default;
    virtual void setValue(const nlohmann::ordered_json& value, const std::string& key, Document& document,
                          const std::string& pluginID) = 0;
};

// What a scripted action answers: a result, or an error with code, title, message.
struct ActionOutcome {
    bool ok = true;
    nlohmann::json result;
    std::int64_t errorCode = 0;
    std::string errorTitle;
    std::string errorMessage;

    static ActionOutcome success(nlohmann::json result) { return {true, std::move(result), 0, {}, {}}; }
    static ActionOutcome failure(std::int64_t code, std::string title, std::string message) {
        return {false, nullptr, code, std::move(title), std::move(message)};
    }
};
using ActionReply = std::function<void(ActionOutcome)>;
// Runs an action with its arguments; calls `reply` exactly once, now or later.
using ActionHandler = std::function<void(const std::vector<std::string>& arguments, ActionReply reply)>;

enum class DocumentEvent { opened, selectionChanged, closing };

class HostAPI {
public:
    virtual ~HostAPI() = default;
    // The design tool's support version (52 unless the host was told otherwise).
    virtual int supportVersion() const = 0;
    // The folder of the plug-in bundle being started (its "Contents/Sketch").
    virtual std::filesystem::path bundleFolder() const = 0;
    virtual std::vector<Document*> documents() = 0;
    virtual Document* currentDocument() = 0;
    virtual PluginCommand& pluginCommand() = 0;
    // The "Plugins" menu of the main menu bar.
    virtual QMenu* pluginsMenu() = 0;
    // The modifiers of the event being handled (scripted mode may hold Alt or
    // Shift for one action).
    virtual Qt::KeyboardModifiers currentModifiers() const = 0;
    // One line in the host's log (and on stderr).
    virtual void log(const std::string& line) = 0;
    // Adds a scripted action `name`; a later one of the same name replaces it.
    virtual void addAction(const std::string& name, ActionHandler handler) = 0;
    // Reports a later outcome: one {"event": ...} line in scripted mode.
    virtual void postEvent(const nlohmann::json& event) = 0;
    // Called on every opened document, selection change and closing document.
    virtual void observeDocuments(std::function<void(Document&, DocumentEvent)> observer) = 0;
    // The host's program and arguments, to start it again.
    virtual std::string program() const = 0;
    virtual std::vector<std::string> arguments() const = 0;
    virtual void quit() = 0;
};

extern "C" {
using PluginStart = bool (*)(int apiVersion, HostAPI* host);
using PluginStop = void (*)();
}

}  // namespace sk
