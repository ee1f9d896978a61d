/*
 * Uses ownership of a bus name as the lock that keeps one instance per flavour. claim() looks for
 * conflicting names, then tries to register its own, and if that fails calls the process that
 * holds it. In the owner, such calls arrive at Open() or Activate(), which turn them into signals.
 * ownedName_ is set only while the name is held, and release() relies on it.
 */
#include "PlimoApp/UI/Shell/InstanceBus.hpp"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"

namespace plimo::app {
namespace {

// A link longer than any address the application makes is not a link.
constexpr qsizetype kLongestLink = 4096;
constexpr qsizetype kMostLinks = 16;
// Bounds how long a second start waits for the running instance.
constexpr int kCallTimeoutMilliseconds = 5000;

}  // namespace

InstanceBus::InstanceBus(std::optional<QDBusConnection> connection, QObject* parent)
    : QObject(parent), connection_(connection.value_or(QDBusConnection::sessionBus())) {}

InstanceBus::~InstanceBus() { release(); }

InstanceBus::Claim InstanceBus::claim(const QString& bundleIdentifier, const std::vector<std::string>& conflicting,
                                      const QStringList& links) {
    if (!connection_.isConnected() || connection_.interface() == nullptr) {
        log::warning("No session bus (" + toStdString(connection_.lastError().message()) +
                     "): running without the one-instance rule");
        return Claim::alone;
    }
    QDBusConnectionInterface* bus = connection_.interface();
    // Checked before registering, so a refused start never holds its own name, even briefly.
    for (const std::string& other : conflicting) {
        if (bus->isServiceRegistered(toQString(other)).value()) {
            log::info("Another flavour of Plimo runs: " + other);
            return Claim::conflict;
        }
    }
    // Without queueing, the bus answers at once instead of putting this process in line for the
    // name; without replacement, a later start cannot take it away.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> registered = bus->registerService(
        bundleIdentifier, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (registered.isValid() && registered.value() == QDBusConnectionInterface::ServiceRegistered) {
        ownedName_ = bundleIdentifier;
        connection_.registerObject(QString::fromLatin1(kObjectPath), QString::fromLatin1(kInterface), this,
                                   QDBusConnection::ExportScriptableSlots);
        return Claim::owner;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        bundleIdentifier, QString::fromLatin1(kObjectPath), QString::fromLatin1(kInterface),
        links.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
    if (!links.isEmpty()) {
        call << links;
    }
    // BlockWithGui keeps handling events while it waits, so other code of this process can run
    // before claim() returns.
    const QDBusMessage reply = connection_.call(call, QDBus::BlockWithGui, kCallTimeoutMilliseconds);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        log::warning("The running Plimo did not answer: " + toStdString(reply.errorMessage()));
    }
    return Claim::handedOver;
}

void InstanceBus::release() {
    // Makes a second call harmless: the destructor calls this again after an explicit release, and
    // also when the name was never obtained.
    if (ownedName_.isEmpty()) {
        return;
    }
    connection_.unregisterObject(QString::fromLatin1(kObjectPath));
    if (connection_.interface() != nullptr) {
        connection_.interface()->unregisterService(ownedName_);
    }
    ownedName_.clear();
}

void InstanceBus::Open(const QStringList& links) {
    QStringList accepted;
    // The count is cut before the length test: of 20 links with two overlong among the first 16,
    // 14 pass and the last four are not looked at.
    for (const QString& link : links.mid(0, kMostLinks)) {
        if (link.size() <= kLongestLink) {
            accepted << link;
        }
    }
    // Sent before the links, and even when none was accepted, so the request to come forward is
    // not lost.
    emit activationRequested();
    if (!accepted.isEmpty()) {
        emit linksReceived(accepted);
    }
}

void InstanceBus::Activate() { emit activationRequested(); }

}  // namespace plimo::app
