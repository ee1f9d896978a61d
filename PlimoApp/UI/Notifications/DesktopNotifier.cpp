/*
 * Sends a notice over the session bus when a notification server owns the service name, and falls
 * back to an in-app banner when none does or the call fails. A sent notice's user info is filed in
 * posted_ under the id from the server's reply; the server's signals look it up by that id, and a
 * click or a closing removes it. Both routes report a click through activated(), so a listener
 * need not know which one showed the notice. The signal connections are tied to the current
 * service name and are remade when it changes.
 */
#include "PlimoApp/UI/Notifications/DesktopNotifier.hpp"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <string>

#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/NotificationController.hpp"

// The picture of a notice as the notification protocol's "image-data" hint carries
// it: width, height, row stride, alpha, bits per sample, channels, then the bytes
// (signature "(iiibiiay)").
struct DesktopNoticeImage {
    int width = 0;
    int height = 0;
    int rowStride = 0;
    // This default and the two below describe the RGBA8888 pixels that desktopNoticeImage()
    // produces, which is why it leaves them unset.
    bool hasAlpha = true;
    int bitsPerSample = 8;
    int channels = 4;
    QByteArray data;
};
Q_DECLARE_METATYPE(DesktopNoticeImage)

QDBusArgument& operator<<(QDBusArgument& argument, const DesktopNoticeImage& image) {
    argument.beginStructure();
    // The order of the fields fixes the signature, so it must stay the same here and in the
    // reading operator.
    argument << image.width << image.height << image.rowStride << image.hasAlpha << image.bitsPerSample
             << image.channels << image.data;
    argument.endStructure();
    return argument;
}

// No picture is read back here, but registering the type with QtDBus takes both operators.
const QDBusArgument& operator>>(const QDBusArgument& argument, DesktopNoticeImage& image) {
    argument.beginStructure();
    argument >> image.width >> image.height >> image.rowStride >> image.hasAlpha >> image.bitsPerSample >>
        image.channels >> image.data;
    argument.endStructure();
    return argument;
}

namespace plimo::app {
namespace {

const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kNotificationsInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

DesktopNoticeImage desktopNoticeImage(const QImage& image) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    DesktopNoticeImage hint;
    hint.width = rgba.width();
    hint.height = rgba.height();
    // The format takes 4 bytes a pixel, so a picture 100 pixels wide has a stride of 400 bytes.
    hint.rowStride = static_cast<int>(rgba.bytesPerLine());
    // This constructor copies the bytes, so the hint stays valid once `rgba` is gone.
    hint.data = QByteArray(reinterpret_cast<const char*>(rgba.constBits()), rgba.sizeInBytes());
    return hint;
}

}  // namespace

DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent) {
    // Without the registration QtDBus could not marshal the picture hint that post() adds.
    qDBusRegisterMetaType<DesktopNoticeImage>();
    connectServerSignals();
}

void DesktopNotifier::setServiceName(const QString& name) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // The old connections go while serviceName_ still holds the old name, since a disconnect
        // has to match what was connected.
        bus.disconnect(serviceName_, kNotificationsPath, kNotificationsInterface, QStringLiteral("ActionInvoked"), this,
                       SLOT(actionInvoked(uint, QString)));
        bus.disconnect(serviceName_, kNotificationsPath, kNotificationsInterface, QStringLiteral("NotificationClosed"),
                       this, SLOT(notificationClosed(uint, uint)));
    }
    serviceName_ = name;
    // Ids are numbered by each server, so an id of the old one could match an unrelated notice of
    // the new one.
    posted_.clear();
    connectServerSignals();
}

void DesktopNotifier::connectServerSignals() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    // QtDBus connects bus signals by signature only, hence the slot macros.
    bus.connect(serviceName_, kNotificationsPath, kNotificationsInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(actionInvoked(uint, QString)));
    bus.connect(serviceName_, kNotificationsPath, kNotificationsInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(notificationClosed(uint, uint)));
}

bool DesktopNotifier::hasServer() const {
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() != nullptr && bus.interface()->isServiceRegistered(serviceName_);
}

void DesktopNotifier::post(const Notice& notice) {
    if (!hasServer()) {
        log::info("No desktop notification server: the notice shows in the window");
        showBanner(notice);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName_, kNotificationsPath, kNotificationsInterface,
                                                       QStringLiteral("Notify"));
    QVariantMap hints;
    if (!notice.image.isNull()) {
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(desktopNoticeImage(notice.image)));
    }
    // The protocol reads the list in pairs of key and label: a click on the notice reports
    // "default", and "Open" is its label.
    const QStringList actions = notice.clickable ? QStringList{kDefaultAction, QStringLiteral("Open")} : QStringList{};
    // Id 0 asks for a new notice rather than replacing one, and -1 leaves the time it stays to the
    // server.
    call << QStringLiteral("Plimo") << uint(0) << QStringLiteral("plimo") << notice.title << notice.text << actions
         << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    // The lambda keeps its own copy of the notice, because the reply arrives after post() has
    // returned.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, notice](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<uint> reply = *finished;
        if (reply.isError()) {
            // The server went away between the check and the call: the banner still tells.
            log::warning("The desktop notification was refused: " + toStdString(reply.error().message()));
            showBanner(notice);
            return;
        }
        posted_[reply.value()] = notice.userInfo;
    });
}

void DesktopNotifier::actionInvoked(uint id, const QString& actionKey) {
    const auto found = posted_.find(id);
    if (found == posted_.end()) {
        return;  // another program's notice, or one of an earlier run
    }
    // Copied first, because erasing the entry invalidates `found`.
    const QVariantMap userInfo = found->second;
    posted_.erase(found);
    // A clicked notice has done its work: it leaves the server's list.
    QDBusMessage close = QDBusMessage::createMethodCall(serviceName_, kNotificationsPath, kNotificationsInterface,
                                                        QStringLiteral("CloseNotification"));
    close << id;
    QDBusConnection::sessionBus().asyncCall(close);
    if (actionKey == kDefaultAction || actionKey == QStringLiteral("Open")) {
        emit activated(userInfo);
    }
}

// Removing an id that is not there does nothing, so the closing that follows a click and those of
// other programs' notices have no effect.
void DesktopNotifier::notificationClosed(uint id, uint) { posted_.erase(id); }

void DesktopNotifier::showBanner(const Notice& notice) {
    auto* banner = new NotificationController(notice.title, notice.text,
                                              notice.image.isNull() ? std::nullopt : std::optional(notice.image));
    banner->setObjectName(QStringLiteral("desktopNoticeBanner"));
    banner->tintsImage = false;  // a screenshot's thumbnail
    // The banner may still be clicked after the notifier is gone; the guarded pointer then reads
    // null and nothing is emitted.
    banner->show(true, NotificationController::handlerFromFlag(
                           [self = QPointer<DesktopNotifier>(this), userInfo = notice.userInfo](bool cancelClicked) {
                               if (!cancelClicked && self) {
                                   emit self->activated(userInfo);
                               }
                           }));
}

}  // namespace plimo::app
