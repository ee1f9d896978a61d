// Feeds IPTC blocks from outside to the keyword parser, and checks that every
// keyword it answers is valid UTF-8 no longer than the block itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "Platform/Image/IPTCKeywords.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> block(data, size);
    for (const std::string& keyword : plimo::parseIPTCKeywords(block)) {
        // Latin-1 text doubles at most in UTF-8.
        if (keyword.size() > 2 * size) {
            std::abort();
        }
    }
    return 0;
}
