// A desktop notification server of the test's own on the session bus (the private
// bus of scripts/with-services), under a name unique to the process, so suites
// running side by side never answer each other's notices. It records each Notify
// call, answers it with a new id and can "click" a notice that offers the default
// action (the ActionInvoked signal). It uses a bus connection of its own, as a real server would.
//
// GUI thread only; calls arrive while the event loop turns.
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

namespace plimo::app::testing {

class FakeNotificationServer : public QDBusVirtualObject {
public:
    struct Posted {
        uint id = 0;
        QString appName;
        QString title;
        QString text;
        QStringList actions;
        QVariantMap hints;
    };

    FakeNotificationServer();
    ~FakeNotificationServer() override;

    // Whether the name and the object were registered on the bus.
    bool isRunning() const { return running_; }
    const QString& serviceName() const { return serviceName_; }

    const std::vector<Posted>& posted() const { return posted_; }
    const std::vector<uint>& closed() const { return closed_; }

    // Sends ActionInvoked for `id` with the default action, as a server does when the
    // user clicks the notice; nothing when the notice offered no default action.
    void click(uint id);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QString connectionName_;
    QString serviceName_;
    QDBusConnection bus_;
    bool running_ = false;
    std::vector<Posted> posted_;
    std::vector<uint> closed_;
};

}  // namespace plimo::app::testing
