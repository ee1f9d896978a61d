// CloudSyncData's answers to the requests about one kit outside sync.
#include "tests/support/cloud/CloudSyncData.hpp"

namespace plimo::test {

Outcome CloudSyncData::changeKit(const std::string& spaceID, const std::string& kitID, std::int64_t userID,
                                 const std::function<bool(nlohmann::json& kit)>& change) {
    const std::lock_guard lock(mutex_);
    const auto found = kits_.find(kitID);
    // A kit of another space, or one hidden from the user, fails just as a missing one does.
    if (found == kits_.end() || found->second.spaceID != spaceID || !canSee(found->second, userID)) {
        return Outcome::failure(1100, "The kit was not found");
    }
    Kit& changed = found->second;
    // The change edits the body under the lock; when it returns false the kit is not touched, but
    // the answer still shows it.
    if (change(changed.entry.body)) {
        touchKit(changed);
    }
    return {{{"kit", kitJSON(kitID, changed, userID)}}, std::nullopt};
}

}  // namespace plimo::test
