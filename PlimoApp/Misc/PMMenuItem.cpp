/*
 * Routes a triggered menu entry to an object that answers its named action. A trigger runs send(),
 * which asks receiver() for the object and then invokes the method by name through Qt's
 * meta-object system. The search is repeated at each call, so the focus and the registered
 * responders of that moment decide. Those responders are shared by all entries and held as weak
 * pointers, so a destroyed one reads as null.
 */
#include "PlimoApp/Misc/PMMenuItem.hpp"

#include <QApplication>
#include <QMetaMethod>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "PlimoCore/Models/General/PMObject.hpp"

namespace plimo::app {
namespace {

QPointer<QObject>& pmMenuWindowResponder() {
    static QPointer<QObject> responder;
    return responder;
}

std::vector<QPointer<QObject>>& pmMenuApplicationResponders() {
    static std::vector<QPointer<QObject>> responders;
    return responders;
}

// 1 when `object` answers `action` with the sender, 0 without arguments, -1 not at all.
int pmMenuActionArity(const QObject& object, const QByteArray& action) {
    // The sender form is looked up first, so an object that has both forms is called with the
    // sender.
    const QMetaObject* meta = object.metaObject();
    if (meta->indexOfMethod(QMetaObject::normalizedSignature(action + "(QObject*)")) >= 0) {
        return 1;
    }
    return meta->indexOfMethod(QMetaObject::normalizedSignature(action + "()")) >= 0 ? 0 : -1;
}

// A null `start`, as when no widget has the focus, finds nothing.
QObject* pmMenuFirstAnswering(QObject* start, const QByteArray& action) {
    for (QObject* object = start; object != nullptr; object = object->parent()) {
        if (pmMenuActionArity(*object, action) >= 0) {
            return object;
        }
    }
    return nullptr;
}

}  // namespace

PMMenuItem::PMMenuItem(const QString& title, QObject* target, std::optional<QByteArray> action,
                       std::shared_ptr<PMObject> object, QObject* parent)
    : QAction(title, parent), target_(target), action_(std::move(action)), object_(std::move(object)) {
    setShortcut(QKeySequence());
    // The result is dropped, so a trigger that finds no receiver does nothing.
    connect(this, &QAction::triggered, this, [this] { (void)send(); });
    if (!action_) {
        setEnabled(false);
    }
}

std::optional<QVariant> PMMenuItem::getInfo(const QString& key) const {
    const auto found = info_.constFind(key);
    return found == info_.constEnd() ? std::nullopt : std::optional<QVariant>(*found);
}

QColor PMMenuItem::richTitleColor(bool enabled) {
    return QColor::fromRgbF(enabled ? 0.16F : 0.6F, enabled ? 0.16F : 0.6F, enabled ? 0.16F : 0.6F, 1.0F);
}

std::optional<QString> PMMenuItem::richTitle() const {
    if (!richTitle_) {
        return std::nullopt;
    }
    // Both values go into one arg() call, so a "%1" inside the title's own HTML is not replaced.
    return QStringLiteral("<span style=\"color:%1\">%2</span>").arg(richTitleColor(isEnabled()).name(), *richTitle_);
}

QObject* PMMenuItem::receiver() const {
    if (!action_) {
        return nullptr;
    }
    // A live target is the only candidate: when it does not answer the action, the search below is
    // not tried.
    if (target_) {
        return pmMenuActionArity(*target_, *action_) >= 0 ? target_.data() : nullptr;
    }
    if (QObject* focused = pmMenuFirstAnswering(QApplication::focusWidget(), *action_)) {
        return focused;
    }
    if (QObject* window = pmMenuFirstAnswering(pmMenuWindowResponder(), *action_)) {
        return window;
    }
    // Asked in the order they were added; the first that answers wins.
    for (const QPointer<QObject>& responder : pmMenuApplicationResponders()) {
        if (responder && pmMenuActionArity(*responder, *action_) >= 0) {
            return responder;
        }
    }
    return nullptr;
}

bool PMMenuItem::send() {
    QObject* to = receiver();
    if (to == nullptr) {
        return false;
    }
    if (pmMenuActionArity(*to, *action_) == 1) {
        // The direct connection runs the method before send() returns, so the receiver can read
        // this entry while it is still there.
        return QMetaObject::invokeMethod(to, action_->constData(), Qt::DirectConnection,
                                         Q_ARG(QObject*, static_cast<QObject*>(this)));
    }
    return QMetaObject::invokeMethod(to, action_->constData(), Qt::DirectConnection);
}

void PMMenuItem::setWindowResponder(QObject* responder) { pmMenuWindowResponder() = responder; }

void PMMenuItem::addApplicationResponder(QObject* responder) {
    std::vector<QPointer<QObject>>& responders = pmMenuApplicationResponders();
    // Drops destroyed responders at each registration, so the list does not grow with dead
    // entries.
    std::erase_if(responders, [](const QPointer<QObject>& kept) { return kept.isNull(); });
    responders.emplace_back(responder);
}

}  // namespace plimo::app
