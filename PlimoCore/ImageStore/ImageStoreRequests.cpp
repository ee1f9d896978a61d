// The store's serving of thumbnail requests: memory hits on the caller's thread,
// everything that touches the table of running fetches on the delivery queue.

#include <optional>
#include <utility>

#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/ImageStore/ThumbnailFetchOperation.hpp"

namespace plimo {

void ImageStore::fetchThumbnail(const ImageRequest& request) {
    if (std::optional<KeptThumbnail> kept = keptThumbnail(request.identifier, request.fileKey)) {
        const bool exact = kept->size == request.rect.size();
        if (request.completion) {
            request.completion(request, exact, std::move(kept->image));
        }
        if (exact) {
            return;
        }
    }
    // The store lives as long as the process, so the step may refer to it plainly.
    thumbnailDeliveryQueue_->async(
        [this, request = std::move(request)]() mutable { enqueueFetch(std::move(request)); });
}

void ImageStore::enqueueFetch(ImageRequest request) {
    const auto found = thumbnailOperations_.find(request);
    if (found != thumbnailOperations_.end()) {
        const std::shared_ptr<ThumbnailFetchOperation> operation = found->second;
        if (!operation->isFinished() && operation->addRequest(request)) {
            operation->setQueuePriority(QueuePriority::normal);
            return;
        }
        // Finished or delivering: its removal, still queued, leaves the new one alone.
        thumbnailOperations_.erase(found);
    }
    auto operation = std::make_shared<ThumbnailFetchOperation>(*this, request);
    thumbnailOperations_.emplace(std::move(request), operation);
    thumbnailQueue_.addOperation(std::move(operation));
}

void ImageStore::demoteRequest(const ImageRequest& request) {
    thumbnailDeliveryQueue_->async([this, request] {
        const auto found = thumbnailOperations_.find(request);
        if (found != thumbnailOperations_.end()) {
            // Low, not cancelled: the result still fills the caches for later.
            found->second->setQueuePriority(QueuePriority::low);
        }
    });
}

void ImageStore::removeOperation(const ImageRequest& request) {
    assertOnQueue(*thumbnailDeliveryQueue_);
    thumbnailOperations_.erase(request);
}

void ImageStore::removeOperation(const ImageRequest& request, const ThumbnailFetchOperation* operation) {
    assertOnQueue(*thumbnailDeliveryQueue_);
    const auto found = thumbnailOperations_.find(request);
    if (found != thumbnailOperations_.end() && found->second.get() == operation) {
        thumbnailOperations_.erase(found);
    }
}

std::shared_ptr<ThumbnailFetchOperation> ImageStore::operation(const ImageRequest& request) {
    return thumbnailDeliveryQueue_->syncResult([&]() -> std::shared_ptr<ThumbnailFetchOperation> {
        const auto found = thumbnailOperations_.find(request);
        return found != thumbnailOperations_.end() ? found->second : nullptr;
    });
}

}  // namespace plimo
