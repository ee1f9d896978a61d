// The work behind one thumbnail request on the store's thumbnail queue: finds or
// makes the file's thumbnail data (a PNG of 300 points on disk), scales it for
// every request waiting on it, keeps the newest one's image in the family's memory
// cache and completes each waiting request once.
//
// Requests equal to the first (same family and file) may join while the fetch
// waits or works, each with its own size, cover flag and completion; once
// delivery has begun, none may join, and the store starts a new fetch instead.
// Every path ends in exactly one call of each joined completion (with no image on
// any failure), preceded by the queuing of the table removal and followed by the
// move to finished. Cancellation counts only before start(): a cancelled fetch
// completes without image at once, a running one goes to its end. Any thread;
// the waiting list is guarded by mutex_.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Threading/Mutex.hpp"

#include "PlimoCore/ImageStore/ImageRequest.hpp"
#include "PlimoCore/Sync/AsyncOperation.hpp"

namespace plimo {

class Asset;
class ImageStore;

class ThumbnailFetchOperation : public AsyncOperation {
public:
    using Bytes = std::vector<std::uint8_t>;

    // A fetch for `request` whose caches and queues are `store`'s, which must
    // outlive it.
    ThumbnailFetchOperation(ImageStore& store, ImageRequest request);

    // The newest request waiting on this fetch.
    ImageRequest request() const;
    // Adds `request` to the waiting ones, as the newest. False once delivery has
    // begun: the caller needs a new fetch then.
    [[nodiscard]] bool addRequest(ImageRequest request);

    // Never set: a fetch whose original is missing ends without image, and asking
    // for the file again is the transfers' business.
    std::weak_ptr<Asset> asset;

    void start() override;

private:
    // Thumbnail data in hand: decode, scale per request, keep, complete.
    // `fromCache` tells whether the bytes came from the thumbnail data cache, whose
    // entry goes when they do not decode, so the next request makes it again.
    void deliver(const Bytes& data, bool fromCache);
    void finishWithoutImage();
    // Takes the waiting requests and closes the list.
    std::vector<ImageRequest> beginDelivery();
    // Queues the removal of this fetch's table entry on the delivery queue.
    void queueRemoval(const ImageRequest& request);

    ImageStore& store_;

    mutable Mutex mutex_;
    std::vector<ImageRequest> requests_ PLIMO_GUARDED_BY(mutex_);  // oldest first, never empty
    bool delivering_ PLIMO_GUARDED_BY(mutex_) = false;
};

}  // namespace plimo
