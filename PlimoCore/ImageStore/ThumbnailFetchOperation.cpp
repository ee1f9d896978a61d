#include "PlimoCore/ImageStore/ThumbnailFetchOperation.hpp"

#include <algorithm>
#include <utility>

#include "Platform/Image/ImageInput.hpp"
#include "Platform/Image/ImageReader.hpp"

#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/ImageStore/ThumbStyle.hpp"
#include "PlimoCore/Utilities/FileKey.hpp"

namespace plimo {

ThumbnailFetchOperation::ThumbnailFetchOperation(ImageStore& store, ImageRequest request) : store_(store) {
    requests_.push_back(std::move(request));
}

ImageRequest ThumbnailFetchOperation::request() const {
    const MutexLock lock(mutex_);
    return requests_.back();
}

bool ThumbnailFetchOperation::addRequest(ImageRequest request) {
    const MutexLock lock(mutex_);
    if (delivering_) {
        return false;
    }
    requests_.push_back(std::move(request));
    return true;
}

void ThumbnailFetchOperation::start() {
    if (isCancelled()) {
        finishWithoutImage();
        return;
    }
    setExecuting(true);
    const ImageRequest request = this->request();
    if (!isSafeFileKey(request.fileKey)) {
        finishWithoutImage();  // a hostile key names no file of ours
        return;
    }
    if (const std::optional<Bytes> cached = store_.thumbnailDataCache().data(request.fileKey)) {
        deliver(*cached, true);
        return;
    }
    std::optional<Bytes> source = store_.thumbnailSource(request.fileKey, request.assetType, request.filePath);
    if (!source) {
        finishWithoutImage();
        return;
    }
    if (request.assetType == AssetType::svg) {
        // Stays executing until the conversion's completion ends the fetch.
        auto self = std::static_pointer_cast<ThumbnailFetchOperation>(shared_from_this());
        store_.convertSVG(std::move(*source), request.fileKey, [self](std::optional<Bytes> thumbnail) {
            if (thumbnail) {
                self->deliver(*thumbnail, false);
            } else {
                self->finishWithoutImage();
            }
        });
        return;
    }
    deliver(store_.cacheThumbnailForAsset(request.fileKey, std::move(*source), request.cover), false);
}

std::vector<ImageRequest> ThumbnailFetchOperation::beginDelivery() {
    const MutexLock lock(mutex_);
    delivering_ = true;
    return requests_;
}

void ThumbnailFetchOperation::queueRemoval(const ImageRequest& request) {
    // Holding the fetch keeps its address from naming a newer one in the table.
    auto self = std::static_pointer_cast<ThumbnailFetchOperation>(shared_from_this());
    store_.thumbnailDeliveryQueue().async([self, request] { self->store_.removeOperation(request, self.get()); });
}

void ThumbnailFetchOperation::deliver(const Bytes& data, bool fromCache) {
    const std::optional<Image> decoded = decodeImage(ImageInput::bytes(data));
    if (!decoded) {
        if (fromCache) {
            store_.thumbnailDataCache().remove(request().fileKey);
        }
        finishWithoutImage();
        return;
    }
    const std::vector<ImageRequest> requests = beginDelivery();
    std::vector<std::optional<Image>> images;
    images.reserve(requests.size());
    for (const ImageRequest& request : requests) {
        const Size size = request.rect.size();
        if (!isDrawableSize(size)) {
            images.emplace_back();  // nothing to draw at that size
            continue;
        }
        const double side = std::min(size.width, size.height);
        const Size target = request.cover ? Size{side, side} : size;
        images.emplace_back(ImageStore::scaleToSize(*decoded, target, request.cover));
    }
    if (images.back()) {
        store_.storeThumbnail(*images.back(), requests.back());
    }
    queueRemoval(requests.back());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (requests[i].completion) {
            requests[i].completion(requests[i], true, std::move(images[i]));
        }
    }
    setFinished();
}

void ThumbnailFetchOperation::finishWithoutImage() {
    const std::vector<ImageRequest> requests = beginDelivery();
    queueRemoval(requests.back());
    for (const ImageRequest& request : requests) {
        if (request.completion) {
            request.completion(request, true, std::nullopt);
        }
    }
    setFinished();
}

}  // namespace plimo
