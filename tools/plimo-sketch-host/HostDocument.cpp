#include "tools/plimo-sketch-host/HostDocument.hpp"

#include "tools/plimo-sketch-host/DocumentWindow.hpp"

namespace sk {

HostDocument::HostDocument(std::unique_ptr<SketchDocument> model)
    : model_(std::move(model)), window_(std::make_unique<DocumentWindow>()) {
    refresh();
}

HostDocument::~HostDocument() = default;

void HostDocument::refresh() { window_->show(*model_); }

QMainWindow* HostDocument::documentWindow() { return window_.get(); }

std::vector<DocumentObject> HostDocument::layers() const {
    std::vector<DocumentObject> objects;
    for (const SketchDocument::Layer& layer : model_->layers()) {
        objects.push_back({layer.objectID, layer.name, layer.className});
    }
    return objects;
}

void HostDocument::removeSelection() {
    model_->removeSelection();
    refresh();
}

}  // namespace sk
