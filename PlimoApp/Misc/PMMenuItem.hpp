// A menu entry that sends a named action to a target, carrying the catalog object
// it acts on, as the kit and item menus need: the receiver reads the object from
// the sender. The action is the name of an invokable method of the receiver,
// taking the sender (`void name(QObject* sender)`) or nothing (`void name()`).
//
// Without a target the action goes to the first object that answers it: the
// focused widget and its parents, then the window's responder and its parents (the
// dashboard installs itself when it is made), then the application-wide responders
// (the shell registers itself). An entry without an action is disabled.
//
// A rich title (HTML) is kept beside the plain one; when the entry is enabled or
// disabled it shows recoloured, white 0.16 or white 0.6. GUI thread only.
#pragma once

#include <QAction>
#include <QByteArray>
#include <QColor>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace plimo {
class PMObject;
}

namespace plimo::app {

class PMMenuItem : public QAction {
    Q_OBJECT

public:
    PMMenuItem(const QString& title, QObject* target, std::optional<QByteArray> action,
               std::shared_ptr<PMObject> object, QObject* parent = nullptr);

    QObject* target() const { return target_; }
    const std::optional<QByteArray>& actionName() const { return action_; }
    const std::shared_ptr<PMObject>& object() const { return object_; }
    template <typename T>
    std::shared_ptr<T> objectAs() const {
        return std::dynamic_pointer_cast<T>(object_);
    }

    const QVariantMap& info() const { return info_; }
    void setInfo(const QVariant& value, const QString& key) { info_.insert(key, value); }
    std::optional<QVariant> getInfo(const QString& key) const;

    // The title as HTML, coloured for the entry's state; none without one.
    std::optional<QString> richTitle() const;
    void setRichTitle(const QString& html) { richTitle_ = html; }
    static QColor richTitleColor(bool enabled);

    // The object that would receive the action now; none without an action or a receiver.
    QObject* receiver() const;
    // Sends the action to receiver(); false when nothing received it.
    bool send();

    // The object asked after the focused widget's chain (held weakly; a new one
    // replaces it).
    static void setWindowResponder(QObject* responder);
    // Objects asked last, after the window's responder (held weakly).
    static void addApplicationResponder(QObject* responder);

private:
    QPointer<QObject> target_;
    std::optional<QByteArray> action_;
    std::shared_ptr<PMObject> object_;
    QVariantMap info_;
    std::optional<QString> richTitle_;  // without the state's colour
};

}  // namespace plimo::app
