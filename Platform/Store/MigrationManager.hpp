// What one step of a store migration shares with the code that runs inside it: the
// model versions it carries the store between and the user info, named values that
// the driver fills before the step runs ("userID": the account whose store it is)
// and that the step's policies read and extend.
//
// Lives on the thread of the migration, for the length of one step; not thread-safe.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace plimo {

class MigrationManager {
public:
    MigrationManager(int sourceVersion, int destinationVersion)
        : sourceVersion_(sourceVersion), destinationVersion_(destinationVersion) {}
    MigrationManager(const MigrationManager&) = delete;
    MigrationManager& operator=(const MigrationManager&) = delete;

    int sourceVersion() const { return sourceVersion_; }
    int destinationVersion() const { return destinationVersion_; }

    // The value stored under `key`, or nullptr when there is none. Valid until the
    // next setUserInfoValue() of the same key.
    const std::any* userInfoValue(std::string_view key) const;
    // The value under `key` when it holds a T; nullptr when there is none or it
    // holds another type.
    template <typename T>
    const T* userInfoValue(std::string_view key) const {
        const std::any* value = userInfoValue(key);
        return value == nullptr ? nullptr : std::any_cast<T>(value);
    }
    // Stores `value` under `key`, replacing what was there and keeping the other entries.
    void setUserInfoValue(std::any value, std::string key);

private:
    const int sourceVersion_;
    const int destinationVersion_;
    std::map<std::string, std::any, std::less<>> userInfo_;
};

}  // namespace plimo
