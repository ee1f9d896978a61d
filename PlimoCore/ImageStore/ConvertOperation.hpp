// One SVG conversion: renders `svgData` once onto a PDF page, an EPS page and a
// transparent PNG bitmap, and hands the three to its completion.
//
// The page is the document's size, or 100 × 100 points when it has none or a zero,
// negative or non-finite one; the bitmap is at one pixel per point, scaled down to
// stay within 8,192 pixels a side and 64 megapixels. Bytes that are not an XML
// document complete at once with the empty result and the error log line "Error
// Loading SVG document"; a document that does not render gives empty outputs.
//
// The completion is called exactly once, on a thread the caller must not assume,
// and the operation then finishes: also when it is cancelled before or while it
// runs (with the empty result), and when the render outlives the time budget (the
// empty result at the deadline; the late render is dropped). So the converter's
// one lane, and whoever waits on a conversion, never hang. Any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "PlimoCore/ImageStore/SVGConverterResult.hpp"
#include "PlimoCore/Sync/AsyncOperation.hpp"

namespace plimo {

class ConvertOperation : public AsyncOperation {
public:
    using Completion = std::function<void(SVGConverterResult)>;

    static constexpr std::chrono::milliseconds kTimeBudget{20'000};

    ConvertOperation(std::vector<std::uint8_t> svgData, Completion convertCompletionBlock,
                     std::chrono::milliseconds timeBudget = kTimeBudget);

    const std::vector<std::uint8_t>& svgData() const { return svgData_; }

    void start() override;
    void cancel() override;

private:
    // Calls the completion and finishes, the first time only.
    void finish(SVGConverterResult result);

    const std::vector<std::uint8_t> svgData_;
    Completion convertCompletionBlock_;  // called and then left alone by the first finish()
    const std::chrono::milliseconds timeBudget_;
    std::atomic<bool> ended_{false};
};

}  // namespace plimo
