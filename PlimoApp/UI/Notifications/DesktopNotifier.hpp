// Posts the application's notices to the desktop's notification server
// (org.freedesktop.Notifications on the session bus) and reports the clicks on
// them. Each notice carries a title, a text, an optional picture (sent as the
// "image-data" hint) and user info that comes back with its click.
//
// Without a notification server (no owner of the service name) the same notice
// shows as the in-app banner, whose click is reported the same way. The user info
// of posted notices lives in memory only: a click on a notice of an earlier run of
// the program reaches nothing. GUI thread only.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <map>

namespace plimo::app {

class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    static inline const QString kServiceName = QStringLiteral("org.freedesktop.Notifications");

    explicit DesktopNotifier(QObject* parent = nullptr);

    struct Notice {
        QString title;
        QString text;
        QImage image;           // null: none
        QVariantMap userInfo;   // comes back with the click
        bool clickable = true;  // offers the server's default action
    };

    // Posts `notice` to the server, or shows it as a banner when no server is there.
    void post(const Notice& notice);

    // The bus name the notices go to; tests point it at a server of their own.
    void setServiceName(const QString& name);
    const QString& serviceName() const { return serviceName_; }

    // Whether a notification server owns the service name now.
    bool hasServer() const;

signals:
    // A notice of this run was clicked (on the desktop or as a banner).
    void activated(const QVariantMap& userInfo);

private slots:
    // The server's signals; notices of other programs are ignored.
    void actionInvoked(uint id, const QString& actionKey);
    void notificationClosed(uint id, uint reason);

private:
    void connectServerSignals();
    void showBanner(const Notice& notice);

    QString serviceName_ = kServiceName;
    std::map<uint, QVariantMap> posted_;  // server id → user info, until clicked or closed
};

}  // namespace plimo::app
