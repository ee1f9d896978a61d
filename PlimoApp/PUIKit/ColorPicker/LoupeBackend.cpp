/*
 * Provides the screen access behind a colour loupe, chosen by window system, and the image work
 * that enlarges the pixels around a point. On X11 the backend reads the screen and moves the
 * cursor itself, and a loupe window is shown. On Wayland it shows no window and asks the desktop
 * portal over D-Bus, so the answer arrives later through a callback. magnifyLoupe() stands apart
 * from both and works on a snapshot alone.
 */
#include "PlimoApp/PUIKit/ColorPicker/LoupeBackend.hpp"

#include <QCursor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QUuid>

#include "PlimoCore/Logging/Logger.hpp"

#include "PlimoApp/PUIKit/ColorPicker/PortalColorRequest.hpp"

namespace plimo::app {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

class X11LoupeBackend final : public LoupeBackend {
public:
    bool showsLoupeWindow() const override { return true; }
    QPoint cursorPosition() const override { return QCursor::pos(); }
    void setCursorPosition(QPoint position) override { QCursor::setPos(position); }

    Snapshot grabScreen(QPoint position) override {
        QScreen* screen = QGuiApplication::screenAt(position);
        // A point in a gap between monitors belongs to no screen, so the primary one stands in;
        // with no screen at all the snapshot is empty.
        if (!screen) {
            screen = QGuiApplication::primaryScreen();
        }
        if (!screen) {
            return {};
        }
        // A known layout, whatever the server's visual: pixels are read by format.
        QImage image = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        // The geometry belongs to the screen actually grabbed, which after the fallback may not
        // contain the position. It is in device-independent units while the image is in pixels, so
        // the two sizes differ on a scaled screen.
        return {std::move(image), screen->geometry()};
    }
};

class PortalLoupeBackend final : public LoupeBackend {
public:
    bool showsLoupeWindow() const override { return false; }

    void pickColor(QObject* context, std::function<void(std::optional<QColor>)> done) override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        auto* request = new PortalColorRequest(context, std::move(done));
        // The request's object path is known before the call (from our bus name
        // and a token of ours), so the answer cannot arrive before we listen.
        const QString token = QUuid::createUuid().toString(QUuid::Id128);
        // The portal's rule for the path: drop the leading colon and turn dots into underscores,
        // so the bus name ":1.42" becomes "1_42" and the path ends in "/request/1_42/" plus the
        // token.
        QString sender = bus.baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path = QStringLiteral("%1/request/%2/%3").arg(kPortalPath, sender, token);
        bus.connect(kPortalService, path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                    request, SLOT(response(uint, QVariantMap)));
        QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                           QStringLiteral("org.freedesktop.portal.Screenshot"),
                                                           QStringLiteral("PickColor"));
        // handle_token makes the portal build its request path from the same token, matching the
        // one subscribed to above.
        call << QString() << QVariantMap{{QStringLiteral("handle_token"), token}};
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), request);
        QObject::connect(
            watcher, &QDBusPendingCallWatcher::finished, request, [request](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                // A successful reply only means that the portal took the request; the colour comes
                // with the Response signal. An error means no such answer will follow, so the
                // request is finished here without a colour.
                if (call->isError()) {
                    Logger::warning("The desktop portal did not pick a colour: " + call->error().name().toStdString());
                    request->finish(std::nullopt);
                }
            });
    }
};

bool portalAvailable() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) {
        return false;
    }
    if (bus.interface()->isServiceRegistered(kPortalService).value()) {
        return true;
    }
    // A portal that is not running yet still counts if D-Bus can start it on demand, which the
    // first call to it then does.
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kPortalService);
}

}  // namespace

// Returns null on other platforms, and on Wayland without a portal, so callers have to handle
// having no backend. The prefix test also accepts names such as "wayland-egl".
std::unique_ptr<LoupeBackend> LoupeBackend::forPlatform() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        return std::make_unique<X11LoupeBackend>();
    }
    if (platform.startsWith(QLatin1String("wayland")) && portalAvailable()) {
        return std::make_unique<PortalLoupeBackend>();
    }
    return nullptr;
}

// The result is 200 by 200 pixels, fully transparent for a null snapshot. The centre is in the
// snapshot's own pixels, not in screen coordinates.
QImage magnifyLoupe(const QImage& snapshot, QPoint center) {
    constexpr int side = 200;
    // The disc's coverage, made once: the enlarged square is cut to it.
    static const QImage disc = [] {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(0, 0, side, side));
        return image;
    }();
    if (snapshot.isNull()) {
        QImage clear(side, side, QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::transparent);
        return clear;
    }
    // A 40-point square around the centre, each pixel a hard-edged block five
    // points wide; the pointer's pixel becomes the block at the disc's centre.
    // Parts beyond the screen's edge read as black.
    const int capture = std::max(1, qRound(40 * snapshot.devicePixelRatio()));
    // At ratio 1, a centre of (100, 100) copies pixels 80 to 119 on each axis. The centre is then
    // number 20 of 40 and covers 100 to 104 after the fivefold enlargement.
    const QRect source(center.x() - capture / 2, center.y() - capture / 2, capture, capture);
    QImage loupe = snapshot.copy(source)
                       .scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The copy inherits the snapshot's ratio. At ratio 2 the painter would draw the disc twice as
    // large, and the cut would miss the circle.
    loupe.setDevicePixelRatio(1);
    QPainter painter(&loupe);
    // Keeps the loupe's pixels in proportion to the disc's alpha, clearing the corners and
    // smoothing the rim. This needs an alpha channel, hence the conversion above.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, disc);
    return loupe;
}

}  // namespace plimo::app
