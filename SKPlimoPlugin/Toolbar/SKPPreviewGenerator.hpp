// One preview image for the rows of the plug-in's sheets: of a document object
// (drawn by the script half's "GeneratePreview") or of a kit asset (the file that
// "/v1/asset/<id>?preview=true" names). The request goes out once, when the
// generator is made; the image is kept, and whoever asks later gets it at once.
// SKPPreviewCache keeps one generator per sync id and side for the life of a sheet.
// Main thread only.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "SKPlimoPlugin/Core/SKPAction.hpp"
#include "SKPlimoPlugin/Sync/SKPPushSession.hpp"

namespace skp {

class SKPSyncObject;

// Where previews come from: the script half's actions and the local API.
struct PreviewSource {
    std::function<bool(SKPAction&)> sendAction;
    DataRequestSender send;
    // The toolbar whose document the document's side comes from (none: the
    // host's current document).
    SKPToolbar* toolbar = nullptr;

    // Both through the running plug-in's manager, for `toolbar`'s document; empty
    // (no previews) without a manager.
    static PreviewSource fromSharedManager(SKPToolbar* toolbar = nullptr);
};

class SKPPreviewGenerator {
public:
    // Called with the preview when it arrives (or at once from updateDelegate()).
    using Delegate = std::function<void(const SKPPreviewGenerator&, const QImage&)>;
    enum Type { plimo = 0, sketch = 1 };

    // The document's side of `object`: drawn from the archive its session gathered
    // (what its bundle carries), else from the document object itself.
    static std::shared_ptr<SKPPreviewGenerator> withSketchObject(const SKPSyncObject& object, Delegate delegate,
                                                                 const PreviewSource& source);
    static std::shared_ptr<SKPPreviewGenerator> withPlimoData(const nlohmann::json& plimoJSON, Delegate delegate,
                                                              const PreviewSource& source);

    Type type() const { return type_; }
    const QImage& image() const { return image_; }
    // With an image, hands it to `delegate` at once and keeps the old one;
    // otherwise `delegate` (possibly none) receives the pending preview.
    bool updateDelegate(Delegate delegate);

private:
    explicit SKPPreviewGenerator(Type type, Delegate delegate) : type_(type), delegate_(std::move(delegate)) {}
    void didGenerate(QImage image);

    Type type_;
    Delegate delegate_;
    QImage image_;
};

// What a "COLOR" object shows instead of a preview: the colour of its `side`, the
// kit's in degrees and percent, the document's in fractions.
QColor previewColour(const SKPSyncObject& object, SKPPreviewGenerator::Type side);
// The colour of the document's side, else the kit's (an object pulled without one).
QColor previewColour(const SKPSyncObject& object);

// The box a preview sits in, while it loads and around a picture that does not fill it.
inline const QColor kPreviewBoxGrey = QColor::fromRgbF(0.95f, 0.95f, 0.95f, 1.0f);
// Draws `image` (nothing when null) scaled smoothly to fit `area`, centred in it.
void drawFittedPreview(QPainter& painter, const QRect& area, const QImage& image);

// A sheet's generators by sync id, one per side.
class SKPPreviewCache {
public:
    explicit SKPPreviewCache(PreviewSource source) : source_(std::move(source)) {}
    // The preview of `object`'s side (null until it arrives); the first ask sends
    // the side's one request, and `arrived` runs when it comes.
    QImage preview(const SKPSyncObject& object, SKPPreviewGenerator::Type side,
                   const SKPPreviewGenerator::Delegate& arrived);

private:
    PreviewSource source_;
    std::map<std::string, std::shared_ptr<SKPPreviewGenerator>> sketchPreviews_;
    std::map<std::string, std::shared_ptr<SKPPreviewGenerator>> plimoPreviews_;
};

}  // namespace skp
