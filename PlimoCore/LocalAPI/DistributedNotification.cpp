/*
 * Posts a notification name through the default centre, with the same fixed object each time.
 */
#include "PlimoCore/LocalAPI/DistributedNotification.hpp"

#include "Platform/Notify/DistributedNotificationCenter.hpp"

namespace plimo {

void DistributedNotification::post(std::string_view name) {
    DistributedNotificationCenter::defaultCenter().post(name, kObject);
}

}  // namespace plimo
