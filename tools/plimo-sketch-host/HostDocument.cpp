/*
 * Pairs one document model with the window that shows it, and passes calls from plug-ins and the
 * host on to the model. Reads go straight to the model. Selecting, removing and replacing layers
 * redraw the window at once, while additions mark a redraw as pending, so a run of them costs one
 * redraw on the next event loop pass.
 */
#include "tools/plimo-sketch-host/HostDocument.hpp"

#include <QTimer>

#include "tools/plimo-sketch-host/DocumentWindow.hpp"

namespace sk {

HostDocument::HostDocument(std::unique_ptr<SketchDocument> model)
    : model_(std::move(model)), window_(std::make_unique<DocumentWindow>()) {
    refresh();
}

HostDocument::~HostDocument() = default;

void HostDocument::refresh() {
    // Clearing the flag here turns a timer still waiting into a no-op: after addLayer() then
    // select(), select() redraws and the timer finds nothing left to do.
    refreshPending_ = false;
    window_->show(*model_);
}

void HostDocument::refreshSoon() {
    if (refreshPending_) {
        return;
    }
    // Three addLayer() calls in a row start one timer, since the second and third return above.
    refreshPending_ = true;
    // The window outlives the timer's run only while the document lives: it owns the window.
    QTimer::singleShot(0, window_.get(), [this] {
        if (refreshPending_) {
            refresh();
        }
    });
}

QMainWindow* HostDocument::documentWindow() { return window_.get(); }

std::vector<DocumentObject> HostDocument::layers() const {
    std::vector<DocumentObject> objects;
    for (const SketchDocument::Layer& layer : model_->layers()) {
        objects.push_back({layer.objectID, layer.name, layer.className});
    }
    return objects;
}

std::optional<std::string> HostDocument::fileData(const std::string& name) const {
    // As large as an image a plug-in may need to draw.
    constexpr std::uint64_t kMaxFileBytes = 64ULL << 20;
    const std::optional<std::vector<std::uint8_t>> bytes = model_->fileEntry(name, kMaxFileBytes);
    // Built from the byte range, so zero bytes inside binary data are kept; an entry the model
    // does not deliver stays distinct from an empty one.
    return bytes ? std::optional<std::string>(std::in_place, bytes->begin(), bytes->end()) : std::nullopt;
}

nlohmann::ordered_json HostDocument::documentList(const std::string& list) const {
    if (list == "layerStyles") {
        return model_->layerStyles();
    }
    if (list == "layerTextStyles") {
        return model_->layerTextStyles();
    }
    if (list == "colorAssets") {
        return model_->colorAssets();
    }
    // An unknown list name yields an empty array, not an error.
    return nlohmann::ordered_json::array();
}

std::optional<std::string> HostDocument::replaceLayer(const std::string& objectID, nlohmann::ordered_json layer) {
    auto replaced = model_->replaceLayer(objectID, std::move(layer));
    // Redraws whatever the model returned, before the caller sees the result.
    refresh();
    return replaced;
}

std::string HostDocument::addLayer(nlohmann::ordered_json layer, const std::optional<std::string>& besideID) {
    std::string id = model_->addLayer(std::move(layer), besideID);
    refreshSoon();
    return id;
}

std::string HostDocument::putDocumentObject(const std::string& list, nlohmann::ordered_json object) {
    std::string id = model_->putDocumentObject(list, std::move(object));
    refreshSoon();  // the title shows the change
    return id;
}

std::string HostDocument::replaceDocumentObject(const std::string& list, std::size_t index,
                                                nlohmann::ordered_json object) {
    return model_->replaceDocumentObject(list, index, std::move(object));
}

void HostDocument::select(const std::vector<std::string>& ids) {
    model_->select(ids);
    refresh();
}

void HostDocument::removeSelection() {
    model_->removeSelection();
    refresh();
}

}  // namespace sk
