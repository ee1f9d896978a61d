// The removal of one file's thumbnails from every family's memory cache.
#include <memory>
#include <string>
#include <vector>

#include "PlimoCore/ImageStore/ImageStore.hpp"

namespace plimo {

void ImageStore::removeMemoryEntries(const std::string& key) {
    std::vector<std::shared_ptr<MemoryCache>> named;
    {
        const MutexLock lock(memoryCachesMutex_);
        for (const auto& [name, cache] : memoryCaches_) {
            named.push_back(cache);
        }
    }
    // Outside the lock: a removed value's destructor may take long.
    for (const std::shared_ptr<MemoryCache>& cache : named) {
        cache->remove(key);
    }
}

}  // namespace plimo
