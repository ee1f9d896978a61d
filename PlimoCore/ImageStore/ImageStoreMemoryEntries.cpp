// The removal of one file's thumbnails from every family's memory cache.
#include <string>

#include "PlimoCore/ImageStore/ImageStore.hpp"

namespace plimo {

void ImageStore::removeMemoryEntries(const std::string& key) {
    for (const auto& [name, cache] : namedCaches()) {
        cache->remove(key);
    }
}

}  // namespace plimo
