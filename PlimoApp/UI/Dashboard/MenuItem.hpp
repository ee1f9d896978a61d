// A command item: a QAction that carries the identifier of its command (a
// MenuAction raw value) and optional extra data, and whose trigger goes to the
// dashboard's command router, which validates it again before it runs (a shortcut
// fires without the menu being opened).
//
// Its target is the dashboard that was current when it was made in code (none for
// the menu bar's items, and for items made while no dashboard is shown): commands
// of an item without a target go to the focused widget first. GUI thread only.
#pragma once

#include <QAction>
#include <QPointer>
#include <QVariant>
#include <QVariantMap>
#include <optional>

#include "PlimoApp/UI/Dashboard/MenuAction.hpp"

namespace plimo::app {

class MenuItem : public QAction {
    Q_OBJECT

public:
    // The info key of the background submenu's items: a colour text, "checkered" or
    // "clear"; the default background's item has no info.
    static inline const QString kAssetBackgroundKey = QStringLiteral("asset_background");

    // An item made in code: its target is the current dashboard, if any.
    MenuItem(const QString& title, MenuAction action, std::optional<QVariantMap> info = std::nullopt,
             QObject* parent = nullptr);
    // An item of the menu bar: no target, so the focused widget is asked first.
    static MenuItem* barItem(const QString& title, MenuAction action, QObject* parent);

    const std::optional<QString>& actionID() const { return actionID_; }
    void setActionID(std::optional<QString> id) { actionID_ = std::move(id); }
    // The command of actionID(), or none when it names none.
    std::optional<MenuAction> menuAction() const;

    const std::optional<QVariantMap>& info() const { return info_; }
    void setInfo(const QVariant& value, const QString& key);
    std::optional<QVariant> getInfo(const QString& key) const;

    QObject* target() const { return target_; }
    void setTarget(QObject* target) { target_ = target; }

private:
    void route();

    std::optional<QString> actionID_;
    std::optional<QVariantMap> info_;
    QPointer<QObject> target_;
};

}  // namespace plimo::app
