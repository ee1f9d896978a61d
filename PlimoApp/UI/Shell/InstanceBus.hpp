// One running instance per flavour, over the session bus. The first start owns
// the flavour's bundle identifier as a bus name and serves the object
// "/com/plimoapp/Plimo" with the interface "com.plimoapp.Plimo.Application":
// Open(as) hands it links, Activate() brings its window forward. A later start of
// the same flavour calls one of them and ends; a start while a conflicting flavour
// owns its name is refused.
//
// Links are passed on as text for the link parser only; nothing else is read from
// the bus. Without a session bus every start runs alone. GUI thread only.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace plimo::app {

class InstanceBus : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.plimoapp.Plimo.Application")

public:
    static constexpr const char* kObjectPath = "/com/plimoapp/Plimo";
    static constexpr const char* kInterface = "com.plimoapp.Plimo.Application";

    enum class Claim {
        owner,       // this process is the flavour's one instance
        handedOver,  // another instance took the links or the activation: end with 0
        conflict,    // another flavour runs: say so and end
        alone,       // no session bus: run without the one-instance rule
    };

    // On `connection` (the session bus unless a test gives another one).
    explicit InstanceBus(std::optional<QDBusConnection> connection = std::nullopt, QObject* parent = nullptr);
    ~InstanceBus() override;

    // Claims `bundleIdentifier` unless one of `conflicting` is owned; when another
    // instance owns it, hands it `links` (or asks it to come forward without).
    Claim claim(const QString& bundleIdentifier, const std::vector<std::string>& conflicting, const QStringList& links);
    // Gives the name back (before a relaunch).
    void release();

public slots:
    Q_SCRIPTABLE void Open(const QStringList& links);
    Q_SCRIPTABLE void Activate();

signals:
    void linksReceived(const QStringList& links);
    void activationRequested();

private:
    QDBusConnection connection_;
    QString ownedName_;
};

}  // namespace plimo::app
