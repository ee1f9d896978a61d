/*
 * Runs one SVG conversion as an asynchronous operation that a render, a timer and a cancellation
 * compete to end. start() checks the document and queues both the render and the timer on the
 * converter's queue. Each path ends in finish(), where an atomic flag lets the first through and
 * drops the rest.
 */
#include "PlimoCore/ImageStore/ConvertOperation.hpp"

#include <cmath>
#include <memory>
#include <utility>

#include "Platform/Image/SVGRenderer.hpp"

#include "PlimoCore/ImageStore/SVGConverter.hpp"
#include "PlimoCore/ImageStore/SVGDocument.hpp"
#include "PlimoCore/Logging/Logger.hpp"

namespace plimo {
namespace {

constexpr Size kFallbackPage{100, 100};

Size pageOf(const SVGDocument& document) {
    const std::optional<Size> size = document.size();
    // NaN needs the isfinite test because NaN <= 0 is false. One bad side replaces the whole page:
    // 0 × 50 becomes 100 × 100, not 100 × 50.
    if (!size || !std::isfinite(size->width) || !std::isfinite(size->height) || size->width <= 0 || size->height <= 0) {
        return kFallbackPage;
    }
    return *size;
}

}  // namespace

ConvertOperation::ConvertOperation(std::vector<std::uint8_t> svgData, Completion convertCompletionBlock,
                                   std::chrono::milliseconds timeBudget)
    : svgData_(std::move(svgData)),
      convertCompletionBlock_(std::move(convertCompletionBlock)),
      timeBudget_(timeBudget) {}

void ConvertOperation::start() {
    if (isCancelled()) {
        finish({});
        return;
    }
    setExecuting(true);
    const std::optional<SVGDocument> document = SVGDocument::make(svgData_);
    if (!document) {
        Logger::error("Error Loading SVG document");
        finish({});
        return;
    }
    const Size page = pageOf(*document);
    // The render block holds the operation alive until it has run. This needs the operation to be
    // owned by a shared_ptr already.
    auto self = std::static_pointer_cast<ConvertOperation>(shared_from_this());
    DispatchQueue& processQueue = SVGConverter::sharedConverter().processQueue();
    // The budget runs from here, so time spent waiting in the queue counts against it.
    const auto deadline = std::chrono::steady_clock::now() + timeBudget_;
    processQueue.async([self, page, deadline] {
        if (self->ended_.load()) {
            return;  // cancelled or out of time before the render began
        }
        const SVGRendering rendering = renderSVG(self->svgData_, ImageSize{page.width, page.height});
        if (std::chrono::steady_clock::now() > deadline) {
            self->finish({});  // late: the timer below may not have run yet
            return;
        }
        self->finish({rendering.pdfData, rendering.epsData, rendering.pngData});
    });
    // The weak pointer keeps a finished operation and its SVG data from staying in memory until
    // the timer fires.
    processQueue.asyncAfter(timeBudget_, [weak = std::weak_ptr<ConvertOperation>(self)] {
        if (const std::shared_ptr<ConvertOperation> late = weak.lock(); late && !late->ended_.load()) {
            Logger::warning("SVG conversion ran out of time");
            late->finish({});
        }
    });
}

void ConvertOperation::cancel() {
    AsyncOperation::cancel();
    // An operation that has not started is left to start(), which sees the cancellation and
    // finishes it. A render already running is not interrupted; its result is dropped.
    if (isExecuting()) {
        finish({});
    }
}

void ConvertOperation::finish(SVGConverterResult result) {
    if (ended_.exchange(true)) {
        return;
    }
    // The completion runs before setFinished(), so its work is done by the time the operation
    // reports its end.
    if (convertCompletionBlock_) {
        convertCompletionBlock_(std::move(result));
    }
    setFinished();
}

}  // namespace plimo
