#include "Platform/Store/MigrationManager.hpp"

namespace plimo {

const std::any* MigrationManager::userInfoValue(std::string_view key) const {
    const auto found = userInfo_.find(key);
    return found == userInfo_.end() ? nullptr : &found->second;
}

void MigrationManager::setUserInfoValue(std::any value, std::string key) {
    userInfo_.insert_or_assign(std::move(key), std::move(value));
}

}  // namespace plimo
