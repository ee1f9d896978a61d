#include "PlimoApp/MainQueueBinding.hpp"

#include <QCoreApplication>
#include <QMetaObject>

#include "Platform/Dispatch/DispatchQueue.hpp"

namespace plimo::app {

void bindMainQueueToEventLoop() {
    setMainQueueWaker([] {
        // Any thread: a queued call on the application object runs on the GUI thread.
        if (auto* application = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                application, [] { drainMainQueue(); }, Qt::QueuedConnection);
        }
    });
    drainMainQueue();  // work queued before the binding
}

}  // namespace plimo::app
