#include "Platform/Notify/DistributedNotificationCenter.hpp"

#include <string>

#include <sdbus-c++/sdbus-c++.h>

#include "Platform/Diagnostics/NoDestructor.hpp"
#include "Platform/Diagnostics/PlatformLog.hpp"

namespace plimo {

struct DistributedNotificationCenter::Bus {
    std::unique_ptr<sdbus::IConnection> connection;
    std::unique_ptr<sdbus::IObject> object;
};

DistributedNotificationCenter::DistributedNotificationCenter() = default;
DistributedNotificationCenter::~DistributedNotificationCenter() = default;

DistributedNotificationCenter& DistributedNotificationCenter::defaultCenter() {
    // Never destroyed: a session may still stop, and post, while the program exits.
    static NoDestructor<DistributedNotificationCenter> center;
    return *center;
}

void DistributedNotificationCenter::post(std::string_view name, std::string_view object) {
    const MutexLock lock(mutex_);
    if (!bus_) {
        try {
            auto connection = sdbus::createSessionBusConnection();
            // The object is never registered on the bus: it only names the sender's
            // path, so nobody can call into this process through it.
            auto emitter = sdbus::createObject(*connection, kObjectPath);
            bus_ = std::make_unique<Bus>(Bus{std::move(connection), std::move(emitter)});
        } catch (const sdbus::Error& error) {
            if (!reportedMissingBus_) {
                reportedMissingBus_ = true;
                platformLog(PlatformLogLevel::warning,
                            "No session bus for notifications (" + error.getMessage() + "); they are not sent");
            }
            return;
        }
    }
    try {
        bus_->object->emitSignal(std::string(name)).onInterface(kInterface).withArguments(std::string(object));
    } catch (const sdbus::Error& error) {
        platformLog(PlatformLogLevel::error, "Notification " + std::string(name) + " not sent: " + error.getMessage());
        bus_.reset();  // the next post connects afresh
    }
}

}  // namespace plimo
