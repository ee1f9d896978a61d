/*
 * Makes the process-wide converter as a function-local static, so threads racing for the first use
 * still get one instance.
 */
#include "PlimoCore/ImageStore/SVGConverter.hpp"

namespace plimo {

SVGConverter& SVGConverter::sharedConverter() {
    static SVGConverter converter;
    return converter;
}

SVGConverter::SVGConverter()
    : queue_("SVGConverter", 1),
      processQueue_(DispatchQueue::make("svg_dispatch_queue", DispatchQueue::Kind::concurrent)) {}

}  // namespace plimo
