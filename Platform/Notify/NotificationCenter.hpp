// The in-process notification centre: a component posts a named notification with
// a user-info map, and every observer of that name (or of every name) is called.
//
// Observers stay registered while their ObservationToken lives, so a destroyed
// observer is never called. post() calls the observers on the posting thread;
// postOnMain() calls them on the main thread (at once when already there, otherwise
// from the main queue). Any thread; observers run outside every lock.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <string>

#include "Platform/Threading/ObserverList.hpp"

namespace plimo {

struct Notification {
    std::string name;
    std::map<std::string, std::any> userInfo;

    // The user-info value under `key` when it holds a T; otherwise none.
    template <typename T>
    const T* info(const std::string& key) const {
        const auto found = userInfo.find(key);
        return found == userInfo.end() ? nullptr : std::any_cast<T>(&found->second);
    }
};

class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process's centre.
    static NotificationCenter& defaultCenter();

    // Calls `callback` for every notification named `name` (every notification when
    // `name` is empty) while the returned token lives.
    [[nodiscard]] ObservationToken addObserver(std::string name, Callback callback);

    // Calls the observers of `name` on the calling thread before returning.
    void post(std::string name, std::map<std::string, std::any> userInfo = {});
    // The same, on the main thread: at once when called there, otherwise later from
    // the main queue. Requires: this centre outlives the main queue's pending blocks
    // (the default centre does).
    void postOnMain(std::string name, std::map<std::string, std::any> userInfo = {});

private:
    void deliver(const Notification& notification) const;

    ObserverList<const Notification&> observers_;
};

}  // namespace plimo
