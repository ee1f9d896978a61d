// The one SVG converter of the process: the queue that runs conversions one at a
// time and the concurrent queue "svg_dispatch_queue" on which renders run and
// their completions are called.
//
// Users make a ConvertOperation and add it to queue(). Made on first use and never
// destroyed before the process ends. Any thread.
#pragma once

#include <memory>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Operations/OperationQueue.hpp"

namespace plimo {

class SVGConverter {
public:
    static SVGConverter& sharedConverter();

    SVGConverter(const SVGConverter&) = delete;
    SVGConverter& operator=(const SVGConverter&) = delete;

    // At most one conversion runs at a time.
    OperationQueue& queue() { return queue_; }
    DispatchQueue& processQueue() { return *processQueue_; }

private:
    SVGConverter();

    OperationQueue queue_;
    const std::shared_ptr<DispatchQueue> processQueue_;
};

}  // namespace plimo
