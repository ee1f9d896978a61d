// Uploads held back until something clears: an error, the sync of a parent object,
// or the next save of the context. Each list maps a key (the error, the parent's id,
// the context) to the ids of the assets waiting on it. Empty until file transfers
// use it. Lives on the session's process queue.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace plimo {

struct UploadPool {
    std::map<std::string, std::vector<std::string>> errorPool;
    std::map<std::string, std::vector<std::string>> parentSyncPool;
    std::map<std::string, std::vector<std::string>> contextSavePool;
};

}  // namespace plimo
