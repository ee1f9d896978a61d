/*
 * Listens for a named sync notification and passes its outcome on to the GUI thread. The observer
 * reads the status where the notification is posted, then queues a call on the application object
 * that runs the callback.
 */
#include "PlimoApp/Extensions/SyncEnds.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <string>
#include <utility>

#include "Platform/Notify/NotificationCenter.hpp"
#include "PlimoCore/Sync/SyncNotification.hpp"

namespace plimo::app {

ObservationToken observeSyncEnds(std::string_view name, QObject* receiver, std::function<void(bool failed)> ended) {
    return NotificationCenter::defaultCenter().addObserver(
        std::string(name),
        [receiver = QPointer<QObject>(receiver), ended = std::move(ended)](const Notification& notification) {
            const std::string* status = notification.info<std::string>(std::string(SyncNotification::statusKey));
            // A notification without a status counts as a success.
            const bool failed = status != nullptr && *status == "error";
            // Posted on the sync's thread; what the sync stored reaches the main
            // context before this turn.
            QMetaObject::invokeMethod(
                qApp,
                [receiver, ended, failed] {
                    // Tested when the queued call runs, since the receiver can be destroyed after
                    // the posting. Such a call doesn't depend on the token and can still arrive
                    // after it is gone.
                    if (receiver) {
                        ended(failed);
                    }
                },
                Qt::QueuedConnection);
        });
}

}  // namespace plimo::app
