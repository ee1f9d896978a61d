// An open document as plug-ins see it (sk::Document) over the host's document
// model, with the window that shows it.
#pragma once

#include <memory>

#include "SketchHost/API/HostAPI.hpp"
#include "SketchHost/Document/SketchDocument.hpp"

namespace sk {

class DocumentWindow;

class HostDocument : public Document, public DocumentData {
public:
    // Shows `model` in a window of its own (created hidden).
    explicit HostDocument(std::unique_ptr<SketchDocument> model);
    ~HostDocument() override;

    SketchDocument& model() { return *model_; }
    DocumentWindow& window() { return *window_; }
    // Shows the model's state again after a change.
    void refresh();
    // Shows it again once the changes under way are done (many changes in a row,
    // such as the layers of a pull, are shown once).
    void refreshSoon();

    // A new document that has no file of its own yet (its model lies in a
    // temporary folder): saving it asks where.
    bool untitled() const { return untitled_; }
    void setUntitled(bool untitled) { untitled_ = untitled; }
    // The user chose to close the window and lose the changes.
    bool closeConfirmed() const { return closeConfirmed_; }
    void confirmClose() { closeConfirmed_ = true; }

    // Document
    std::string name() const override { return model_->name(); }
    DocumentData& documentData() override { return *this; }
    QMainWindow* documentWindow() override;
    std::vector<DocumentObject> layers() const override;
    std::vector<std::string> selection() const override { return model_->selection(); }
    void removeSelection() override;
    int formatVersion() const override { return kDocumentFormatVersion; }
    nlohmann::ordered_json layerJSON(const std::string& objectID) const override { return model_->layerJSON(objectID); }
    void forEachLayerJSON(const std::function<void(const nlohmann::ordered_json&)>& visit) const override {
        model_->forEachLayerJSON(visit);
    }
    std::optional<std::string> fileData(const std::string& name) const override;
    nlohmann::ordered_json documentList(const std::string& list) const override;
    std::optional<std::string> replaceLayer(const std::string& objectID, nlohmann::ordered_json layer) override;
    std::string addLayer(nlohmann::ordered_json layer, const std::optional<std::string>& besideID) override;
    std::string putDocumentObject(const std::string& list, nlohmann::ordered_json object) override;
    std::string replaceDocumentObject(const std::string& list, std::size_t index,
                                      nlohmann::ordered_json object) override;
    void select(const std::vector<std::string>& ids) override;

    // DocumentData
    std::string objectID() const override { return model_->objectID(); }
    nlohmann::ordered_json userInfo(const std::string& pluginID) const override { return model_->userInfo(pluginID); }
    nlohmann::ordered_json metadataForKey(const std::string& key) const override { return model_->metadataForKey(key); }

private:
    std::unique_ptr<SketchDocument> model_;
    std::unique_ptr<DocumentWindow> window_;
    bool untitled_ = false;
    bool closeConfirmed_ = false;
    bool refreshPending_ = false;
};

}  // namespace sk
