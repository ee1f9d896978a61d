// The preview of an import item: rendered once, at the size of the first request,
// on a shared background queue, and handed to the one waiting party on the main
// thread.
#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Image/ImageReader.hpp"
#include "Platform/Operations/BlockOperation.hpp"
#include "Platform/Operations/OperationQueue.hpp"

#include "PlimoCore/ImageStore/ImageSource.hpp"
#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/Import/ImportBundle.hpp"
#include "PlimoCore/Import/ImportItem.hpp"

namespace plimo {
namespace {

// One queue for every item's preview, bounded by the hardware threads: a queue and
// thread per request would let a large import start hundreds of decoders at once.
OperationQueue& previewQueue() {
    static OperationQueue* queue =
        new OperationQueue("ImportItemPreview", std::max(1U, std::thread::hardware_concurrency()));
    return *queue;
}

void enqueue(std::function<void()> block) {
    previewQueue().addOperation(std::make_shared<BlockOperation>(std::move(block)));
}

bool usableSize(double size) { return std::isfinite(size) && size >= 1; }

int pixelSide(double size) { return size > 1e6 ? 1'000'000 : static_cast<int>(size); }

}  // namespace

void ImportItem::loadPreview(double size, PreviewCallback callback) {
    switch (previewStatus_) {
    case PreviewStatus::pending: {
        previewCallback_ = std::move(callback);
        previewStatus_ = PreviewStatus::processing;
        std::shared_ptr<ImportItem> self = shared_from_this();
        enqueue([self, size] { self->renderPreview(size); });
        return;
    }
    case PreviewStatus::processing: previewCallback_ = std::move(callback); return;
    case PreviewStatus::finished:
        previewCallback_ = nullptr;
        if (callback) {
            callback(shared_from_this(), preview_);
        }
        return;
    }
}

void ImportItem::renderPreview(double size) {
    if (type_ == ContentType::vector(ContentType::VectorType::svg)) {
        std::optional<Bytes> bytes = content_.data();
        if (!bytes) {
            storePreview(std::nullopt);
            return;
        }
        std::shared_ptr<ImportItem> self = shared_from_this();
        ImageStore::makeSVGImage(std::move(*bytes), [self, size](std::optional<Image> image) {
            enqueue([self, size, image = std::move(image)] {
                if (!image || !usableSize(size)) {
                    self->storePreview(std::nullopt);
                    return;
                }
                self->storePreview(ImageStore::createThumbnail(*image, Size{size, size}));
            });
        });
        return;
    }
    if (const std::shared_ptr<const ImportBundle> contentBundle = bundle()) {
        storePreview(usableSize(size) ? contentBundle->previewImage(size) : std::nullopt);
        return;
    }
    if (!usableSize(size)) {
        storePreview(std::nullopt);
        return;
    }
    std::optional<Image> image;
    if (type_.kind() == ContentType::Kind::document) {
        // PDF pages have no header to open; the image layer renders them out of
        // process at the asked size.
        if (const std::optional<Bytes> bytes = content_.data()) {
            image = makeThumbnail(ImageInput::bytes(*bytes), pixelSide(size), true);
        }
    } else if (const std::optional<ImageSource> source = makeImageSourceFrom(content_.value())) {
        image = makeThumbnail(source->source(), pixelSide(size), true);
    }
    storePreview(std::move(image));
}

void ImportItem::storePreview(std::optional<Image> image) {
    preview_ = std::move(image);
    std::shared_ptr<ImportItem> self = shared_from_this();
    DispatchQueue::main().async([self] {
        self->previewStatus_ = PreviewStatus::finished;
        if (PreviewCallback callback = std::exchange(self->previewCallback_, nullptr)) {
            callback(self, self->preview_);
        }
    });
}

}  // namespace plimo
