// Uploads held back until they can be sent, in three pools: failed uploads (until
// another upload completes with none left), uploads whose section or kit version
// has never synced (until a push completes), and uploads asked for on the main
// thread while their asset was unsaved (until the main context saves). Each pool
// maps a space id to the asset ids waiting, in order of arrival; an id may stand
// twice. Lives on the session's process queue.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace plimo {

struct UploadPool {
    enum class Pool { error, parentSync, contextSave };
    using Lists = std::map<std::string, std::vector<std::string>>;

    Lists errorPool;
    Lists parentSyncPool;
    Lists contextSavePool;

    // Appends `assetID` to the list of `scopeID` in `pool`, making the list when absent.
    void add(const std::string& assetID, const std::string& scopeID, Pool pool) {
        lists(pool)[scopeID].push_back(assetID);
    }

    Lists& lists(Pool pool) {
        switch (pool) {
        case Pool::error: return errorPool;
        case Pool::parentSync: return parentSyncPool;
        case Pool::contextSave: return contextSavePool;
        }
        return errorPool;  // unreachable: every case returns
    }
};

}  // namespace plimo
