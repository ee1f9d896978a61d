/*
 * Plays the desktop's notification service on the session bus, inside the test program. It answers
 * calls to a virtual object under a service name of its own, so the code under test has to address
 * that name. Notify calls are recorded in posted_ and CloseNotification calls in closed_, for
 * tests to read; click() goes the other way and sends the signal a user's click would cause.
 */
#include "tests/support/app/FakeNotificationServer.hpp"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>

#include <algorithm>

namespace plimo::app::testing {
namespace {

const QString kFakeNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kFakeNotificationsInterface = QStringLiteral("org.freedesktop.Notifications");

// Reads an a{sv} argument that arrived as a QDBusArgument, keeping each value
// (structures stay QDBusArguments, which the tests only check for presence).
QVariantMap fakeNotificationHints(const QVariant& argument) {
    QVariantMap hints;
    if (argument.canConvert<QDBusArgument>()) {
        // Qt hands over a nested map still marshalled, and it has to be streamed out. Any other
        // argument goes through toMap(), which is empty for what is not a map.
        argument.value<QDBusArgument>() >> hints;
    } else {
        hints = argument.toMap();
    }
    return hints;
}

// The actions of a notice come as pairs of a key and its label.
bool offersDefaultAction(const QStringList& actions) {
    // Steps over pairs, so a label that reads "default" does not count, and a last key without a
    // label is ignored.
    for (qsizetype at = 0; at + 1 < actions.size(); at += 2) {
        if (actions[at] == QStringLiteral("default")) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The process id in both names keeps test programs running side by side apart. The "p" before it
// is needed because a part of a D-Bus service name may not start with a digit. One server at a
// time per process, as a second would use the same names.
FakeNotificationServer::FakeNotificationServer()
    : connectionName_(QStringLiteral("plimoFakeNotifications%1").arg(QCoreApplication::applicationPid())),
      serviceName_(QStringLiteral("com.plimoapp.test.Notifications.p%1").arg(QCoreApplication::applicationPid())),
      bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)) {
    // Stops at the first step that fails, such as a service name already taken, and running_ is
    // then false.
    running_ = bus_.isConnected() && bus_.registerService(serviceName_) &&
               bus_.registerVirtualObject(kFakeNotificationsPath, this);
}

FakeNotificationServer::~FakeNotificationServer() {
    if (bus_.isConnected()) {
        // The object goes before the connection, so no further call is routed to a server being
        // destroyed.
        bus_.unregisterObject(kFakeNotificationsPath);
        bus_.unregisterService(serviceName_);
    }
    QDBusConnection::disconnectFromBus(connectionName_);
}

void FakeNotificationServer::click(uint id) {
    // As a real server: a notice without the default action takes no click.
    const auto notice =
        std::find_if(posted_.begin(), posted_.end(), [id](const Posted& posted) { return posted.id == id; });
    // An unknown id is ignored too. CloseNotification does not take a notice out of posted_, so a
    // closed one can still be clicked.
    if (notice == posted_.end() || !offersDefaultAction(notice->actions)) {
        return;
    }
    QDBusMessage signal = QDBusMessage::createSignal(kFakeNotificationsPath, kFakeNotificationsInterface,
                                                     QStringLiteral("ActionInvoked"));
    signal << id << QStringLiteral("default");
    bus_.send(signal);
}

// The argument types listed here have to stay in step with what handleMessage() reads by position.
QString FakeNotificationServer::introspect(const QString&) const {
    return QStringLiteral(
        "<interface name=\"org.freedesktop.Notifications\">"
        "<method name=\"Notify\"><arg type=\"s\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/>"
        "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"as\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/>"
        "<arg type=\"u\" direction=\"out\"/></method>"
        "<method name=\"CloseNotification\"><arg type=\"u\" direction=\"in\"/></method>"
        "<signal name=\"ActionInvoked\"><arg type=\"u\"/><arg type=\"s\"/></signal>"
        "</interface>");
}

bool FakeNotificationServer::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    const QList<QVariant> arguments = message.arguments();
    if (message.member() == QStringLiteral("Notify") && arguments.size() == 8) {
        Posted posted;
        // Counts from 1, so the third notice gets 3. Ids stay unique only while nothing is taken
        // out of posted_. The argument for a notice to replace is not read: each call adds a new
        // one.
        posted.id = static_cast<uint>(posted_.size() + 1);
        posted.appName = arguments[0].toString();
        posted.title = arguments[3].toString();
        posted.text = arguments[4].toString();
        posted.actions = arguments[5].toStringList();
        posted.hints = fakeNotificationHints(arguments[6]);
        posted_.push_back(posted);
        // Sent after the notice is recorded, so a client that knows the id can be clicked. The id
        // must be a uint to go out as the "u" that introspect() declares.
        connection.send(message.createReply(QVariant::fromValue(posted.id)));
        return true;
    }
    if (message.member() == QStringLiteral("CloseNotification") && arguments.size() == 1) {
        closed_.push_back(arguments[0].toUInt());
        connection.send(message.createReply());
        return true;
    }
    // False tells Qt the call was not handled, and the caller gets an error reply; a Notify with
    // other than 8 arguments ends here too.
    return false;
}

}  // namespace plimo::app::testing
