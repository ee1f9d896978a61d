// A menu entry that carries its own action: a title, free data for the menu's
// builder and a closure run with the item when it is chosen. No shortcut.
// GUI thread only.
#pragma once

#include <QAction>
#include <QVariantMap>
#include <functional>

namespace plimo::app {

class ActionMenuItem : public QAction {
    Q_OBJECT

public:
    using Handler = std::function<void(ActionMenuItem&)>;

    ActionMenuItem(const QString& title, QVariantMap info, Handler handler, QObject* parent = nullptr);
    ActionMenuItem(const QString& title, Handler handler, QObject* parent = nullptr)
        : ActionMenuItem(title, {}, std::move(handler), parent) {}

    const QVariantMap& info() const { return info_; }

private:
    QVariantMap info_;
    Handler handler_;
};

}  // namespace plimo::app
