/*
 * Runs one fetch on behalf of one or more requests. A cached thumbnail, a converted SVG or a newly
 * made thumbnail leads to deliver; every path without a picture leads to finishWithoutImage.
 * Requests can join under the mutex until beginDelivery closes the list. The newest request speaks
 * for the whole fetch: its key is looked up and its entry is stored and removed. Both endings
 * queue the table removal, then call the completions, then mark the operation finished.
 */
#include "PlimoCore/ImageStore/ThumbnailFetchOperation.hpp"

#include <algorithm>
#include <utility>

#include "Platform/Image/ImageInput.hpp"
#include "Platform/Image/ImageReader.hpp"

#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/ImageStore/ThumbStyle.hpp"
#include "PlimoCore/Utilities/FileKey.hpp"

namespace plimo {
namespace {

// What `request` is drawn at, in points: its rect, or with cover the square of the
// rect's shorter side. None for a rect that is nothing to draw.
std::optional<Size> targetOf(const ImageRequest& request) {
    const Size size = request.rect.size();
    if (!isDrawableSize(size)) {
        return std::nullopt;
    }
    // With cover, a rect of 120 x 80 gives 80 x 80.
    const double side = std::min(size.width, size.height);
    return request.cover ? Size{side, side} : size;
}

}  // namespace

ThumbnailFetchOperation::ThumbnailFetchOperation(ImageStore& store, ImageRequest request) : store_(store) {
    requests_.push_back(std::move(request));
}

// The list starts with one request and never shrinks, so there is always a last one to copy.
ImageRequest ThumbnailFetchOperation::request() const {
    const MutexLock lock(mutex_);
    return requests_.back();
}

// False once delivery has begun, since the list has been copied by then; ImageStore::enqueueFetch
// answers that by starting a new fetch.
bool ThumbnailFetchOperation::addRequest(ImageRequest request) {
    const MutexLock lock(mutex_);
    if (delivering_) {
        return false;
    }
    requests_.push_back(std::move(request));
    return true;
}

void ThumbnailFetchOperation::start() {
    // Even a fetch cancelled before it started answers its requests and leaves the table.
    if (isCancelled()) {
        finishWithoutImage();
        return;
    }
    setExecuting(true);
    // A snapshot: requests that join later share the source chosen here, and deliver applies their
    // own rect and cover.
    const ImageRequest request = this->request();
    if (!isSafeFileKey(request.fileKey)) {
        finishWithoutImage();  // a hostile key names no file of ours
        return;
    }
    if (const std::optional<Bytes> cached = store_.thumbnailDataCache().data(request.fileKey)) {
        deliver(*cached, true);
        return;
    }
    std::optional<ImageStore::Original> source =
        store_.thumbnailSource(request.fileKey, request.assetType, request.filePath);
    if (!source) {
        finishWithoutImage();
        return;
    }
    if (request.assetType == AssetType::svg) {
        // Stays executing until the conversion's completion ends the fetch.
        auto self = std::static_pointer_cast<ThumbnailFetchOperation>(shared_from_this());
        // std::get requires an SVG's source to be held as Bytes, and the move leaves nothing
        // usable in `source`. The captured `self` keeps the fetch alive for the callback.
        store_.convertSVG(std::get<Bytes>(std::move(*source)), request.fileKey, [self](std::optional<Bytes> thumbnail) {
            if (thumbnail) {
                self->deliver(*thumbnail, false);
            } else {
                self->finishWithoutImage();
            }
        });
        return;
    }
    if (const std::optional<Bytes> data =
            store_.makeThumbnailData(request.fileKey, ImageStore::inputOf(*source), request.cover)) {
        deliver(*data, false);
        return;
    }
    finishWithoutImage();
}

// Closing and copying the list under one lock means no request can join after the copy and go
// unanswered. A second call returns the same list, which deliver relies on when decoding fails.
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
    const std::vector<ImageRequest> requests = beginDelivery();
    const std::optional<Image> decoded = decodeImage(ImageInput::bytes(data));
    if (!decoded) {
        if (fromCache) {
            // Otherwise the next fetch for this key could find the same undecodable bytes and fail
            // again.
            store_.thumbnailDataCache().remove(requests.back().fileKey);
        }
        finishWithoutImage();
        return;
    }
    std::vector<std::optional<Image>> images;
    images.reserve(requests.size());
    // The data is decoded once and scaled for each request. A rect that cannot be drawn still
    // takes a slot, with none, so that both lists share their indexes.
    for (const ImageRequest& request : requests) {
        const std::optional<Size> target = targetOf(request);
        images.emplace_back(target ? std::optional(ImageStore::scaleToSize(*decoded, *target, request.cover))
                                   : std::nullopt);
    }
    // Only the newest request's picture is stored, before any completion runs.
    if (images.back()) {
        store_.storeThumbnail(*images.back(), requests.back());
    }
    queueRemoval(requests.back());
    // The mutex is not held here and the list is a copy, so a completion may call back into this
    // fetch.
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
