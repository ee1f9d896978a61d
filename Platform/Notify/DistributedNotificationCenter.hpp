// Notifications that other programs of the same user receive: each post is a
// signal on the user's session bus, sent from the object path "/com/plimoapp/Plimo"
// on the interface "com.plimoapp.Plimo.Notification", with the notification's name
// as the signal's member and one string argument, the object.
//
// The session bus belongs to one user, so nothing posted here reaches another
// account. Without a session bus a post does nothing; the first such post logs why
// (once per process), later ones stay silent until a bus appears.
//
// Any thread; posts are serialised by mutex_ and sent before post() returns.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Platform/Threading/Mutex.hpp"

namespace plimo {

class DistributedNotificationCenter {
public:
    static constexpr const char* kObjectPath = "/com/plimoapp/Plimo";
    static constexpr const char* kInterface = "com.plimoapp.Plimo.Notification";

    DistributedNotificationCenter();
    ~DistributedNotificationCenter();
    DistributedNotificationCenter(const DistributedNotificationCenter&) = delete;
    DistributedNotificationCenter& operator=(const DistributedNotificationCenter&) = delete;

    // The process's centre.
    static DistributedNotificationCenter& defaultCenter();

    // Sends the signal `name` carrying `object`. Never throws: a missing bus or a
    // refused send is logged (the missing bus once) and the post is dropped.
    // Requires: `name` is a valid bus member name (letters, digits, "_").
    void post(std::string_view name, std::string_view object);

private:
    struct Bus;  // the connection and the emitting object

    mutable Mutex mutex_;
    std::unique_ptr<Bus> bus_ PLIMO_GUARDED_BY(mutex_);
    bool reportedMissingBus_ PLIMO_GUARDED_BY(mutex_) = false;
};

}  // namespace plimo
