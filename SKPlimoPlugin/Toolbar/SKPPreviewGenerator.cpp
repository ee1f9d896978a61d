/*
 * Turns a sync object into a preview image, either by an action that the script half answers with
 * PNG bytes or by a local API request that names a file to read. SKPPreviewCache::preview() is the
 * way in: the first ask for an id and side builds a generator, which sends its request while it is
 * being made, and later asks read the image that generator holds. A reply ends in didGenerate(),
 * which stores the image and tells the delegate. Reply handlers share ownership of their
 * generator, so a reply may come after the cache is gone.
 */
#include "SKPlimoPlugin/Toolbar/SKPPreviewGenerator.hpp"

#include <QByteArray>
#include <any>
#include <optional>

#include "SKPlimoPlugin/Core/SKPLog.hpp"
#include "SKPlimoPlugin/Core/SKPManager.hpp"
#include "SKPlimoPlugin/Core/SKPUtils.hpp"
#include "SKPlimoPlugin/Sync/JSONText.hpp"
#include "SKPlimoPlugin/Sync/LocalFiles.hpp"
#include "SKPlimoPlugin/Sync/SKPSyncObject.hpp"

namespace skp {

// Both lambdas hold a bare pointer to the manager, so a source must not be used once the manager
// is destroyed.
PreviewSource PreviewSource::fromSharedManager(SKPToolbar* toolbar) {
    PreviewSource source;
    source.toolbar = toolbar;
    if (SKPManager* manager = SKPManager::shared()) {
        source.sendAction = [manager](SKPAction& action) { return manager->sendAction(action); };
        source.send = [manager](const std::string& method, const std::string& path, std::optional<nlohmann::json> body,
                                SKPManager::Completion done) {
            manager->makeDataRequest(method, path, std::move(body), std::move(done));
        };
    }
    return source;
}

QColor previewColour(const SKPSyncObject& object, SKPPreviewGenerator::Type side) {
    const nlohmann::json& data = side == SKPPreviewGenerator::sketch ? object.sketchJSON() : object.plimoJSON();
    const auto colour = data.is_object() ? data.find("color") : data.end();
    // A side without a colour passes an empty object on to colorFromHSB().
    const nlohmann::json values = colour != data.end() ? *colour : nlohmann::json::object();
    return side == SKPPreviewGenerator::sketch ? colorFromHSB(values, 1, 1) : colorFromHSB(values, 360, 100);
}

QColor previewColour(const SKPSyncObject& object) {
    const nlohmann::json& document = object.sketchJSON();
    const bool documentColour = document.is_object() && document.contains("color") && document["color"].is_object();
    return previewColour(object, documentColour ? SKPPreviewGenerator::sketch : SKPPreviewGenerator::plimo);
}

// The image keeps its proportions, so 200 by 100 in a 40 by 40 area is drawn 40 by 20 with 10 free
// above and below.
void drawFittedPreview(QPainter& painter, const QRect& area, const QImage& image) {
    if (image.isNull()) {
        return;
    }
    QRect placed(QPoint(0, 0), image.size().scaled(area.size(), Qt::KeepAspectRatio));
    placed.moveCenter(area.center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(placed, image);
}

std::shared_ptr<SKPPreviewGenerator> SKPPreviewGenerator::withSketchObject(const SKPSyncObject& object,
                                                                           Delegate delegate,
                                                                           const PreviewSource& source) {
    std::shared_ptr<SKPPreviewGenerator> generator(new SKPPreviewGenerator(sketch, std::move(delegate)));
    const std::string documentID = object.object().value_or(std::string());
    if (!source.sendAction) {
        return generator;
    }
    // The action's handler keeps the generator alive while it waits.
    SKPAction action(
        SKPAction::GeneratePreviewName, documentID, source.toolbar,
        [generator, documentID](const std::any& result, const std::optional<SKPError>& error) {
            if (error) {
                SKPLog("Failed to load sketch preview for object: " + documentID + " - " + error->description());
                return;
            }
            // The pointer form of any_cast gives null for a result of another type instead of
            // throwing. The delegate then still runs, with a null image.
            const auto* png = std::any_cast<std::string>(&result);
            generator->didGenerate(png != nullptr ? QImage::fromData(QByteArray::fromStdString(*png)) : QImage());
        });
    action.info = {{"type", object.type()}};
    // Without an archive the key is left out, and the action has only the document id and the type
    // to work from.
    if (!object.sketchArchive().empty()) {
        action.info["archive"] = object.sketchArchive().text();
    }
    source.sendAction(action);
    return generator;
}

std::shared_ptr<SKPPreviewGenerator> SKPPreviewGenerator::withPlimoData(const nlohmann::json& plimoJSON,
                                                                        Delegate delegate,
                                                                        const PreviewSource& source) {
    std::shared_ptr<SKPPreviewGenerator> generator(new SKPPreviewGenerator(plimo, std::move(delegate)));
    const auto uuid = textValue(plimoJSON, "uuid");
    if (!uuid || !source.send) {
        return generator;
    }
    source.send("GET", "/v1/asset/" + *uuid + "?preview=true", std::nullopt,
                [generator](const std::optional<nlohmann::json>& result, const std::optional<SKPError>&) {
                    // A failed request, no path, a file outside Plimo's caches or one
                    // that is no image leave the row without a preview.
                    const auto path = result ? textValue(*result, "url") : std::nullopt;
                    const auto bytes = path ? readPlimoCacheFile(*path, kMaxPreviewFileBytes) : std::nullopt;
                    if (!bytes) {
                        if (path) {
                            SKPLog("No preview from " + *path + ": not a readable file of Plimo's caches");
                        }
                        return;
                    }
                    QImage image = QImage::fromData(QByteArray::fromStdString(*bytes));
                    // Bytes that do not decode are dropped here, so on this side the delegate runs
                    // only with a real image.
                    if (!image.isNull()) {
                        generator->didGenerate(std::move(image));
                    }
                });
    return generator;
}

bool SKPPreviewGenerator::updateDelegate(Delegate delegate) {
    if (delegate && !image_.isNull()) {
        delegate(*this, image_);
        return true;
    }
    delegate_ = std::move(delegate);
    return true;
}

void SKPPreviewGenerator::didGenerate(QImage image) {
    // Stored before the delegate runs, so a delegate that reads image() already finds the new one.
    image_ = std::move(image);
    if (delegate_) {
        delegate_(*this, image_);
    }
}

// An entry stays in the map whether or not its request brought an image, so a failed request is
// not sent again and gives null from then on. Only the first ask's `arrived` is kept; that of
// later asks is ignored.
QImage SKPPreviewCache::preview(const SKPSyncObject& object, SKPPreviewGenerator::Type side,
                                const SKPPreviewGenerator::Delegate& arrived) {
    auto& cache = side == SKPPreviewGenerator::sketch ? sketchPreviews_ : plimoPreviews_;
    const auto found = cache.find(object.syncID());
    if (found != cache.end()) {
        return found->second->image();
    }
    if (side == SKPPreviewGenerator::sketch) {
        if (!object.object()) {
            // Nothing is cached here, so a later ask tries again once the object has this side.
            return {};
        }
        // The entry is stored only after the generator has sent its request, so `arrived` must not
        // ask for the same preview from inside that call.
        cache[object.syncID()] = SKPPreviewGenerator::withSketchObject(object, arrived, source_);
    } else {
        if (!object.hasPlimoData()) {
            return {};
        }
        cache[object.syncID()] = SKPPreviewGenerator::withPlimoData(object.plimoJSON(), arrived, source_);
    }
    // Read from the new generator rather than assumed null, because a request answered during the
    // call has already set the image.
    return cache[object.syncID()]->image();
}

}  // namespace skp
