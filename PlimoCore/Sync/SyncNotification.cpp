/*
 * Builds a kit version's notification name: "k1" and 3 give "sync_k1_3".
 */
#include "PlimoCore/Sync/SyncNotification.hpp"

namespace plimo {

std::string SyncNotification::kitSyncStatus(std::string_view kitID, std::int64_t version) {
    return "sync_" + std::string(kitID) + "_" + std::to_string(version);
}

}  // namespace plimo
