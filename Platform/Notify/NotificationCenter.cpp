/*
 * Keeps all observers in one list, each behind its own name filter, so deliver() hands over every
 * notification without looking at names; both ways of posting end there.
 */
#include "Platform/Notify/NotificationCenter.hpp"

#include <memory>
#include <utility>

#include "Platform/Dispatch/DispatchQueue.hpp"

namespace plimo {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

ObservationToken NotificationCenter::addObserver(std::string name, Callback callback) {
    return observers_.add([name = std::move(name), callback = std::move(callback)](const Notification& notification) {
        if (name.empty() || notification.name == name) {
            callback(notification);
        }
    });
}

void NotificationCenter::post(std::string name, std::map<std::string, std::any> userInfo) {
    deliver(Notification{std::move(name), std::move(userInfo)});
}

void NotificationCenter::postOnMain(std::string name, std::map<std::string, std::any> userInfo) {
    // The block shares ownership of the notification, since it may run after this call returns;
    // `this` is captured bare and keeps nothing alive.
    auto notification = std::make_shared<const Notification>(Notification{std::move(name), std::move(userInfo)});
    runMain([this, notification] { deliver(*notification); });
}

void NotificationCenter::deliver(const Notification& notification) const { observers_.notify(notification); }

}  // namespace plimo
