/*
 * Puts a line edit into a menu entry and takes two keys out of it: Return reaches commit() through
 * returnPressed, and Down is caught by an event filter before the field sees it. Both look up the
 * menus through associatedObjects(), since the item keeps no pointer to one.
 */
#include "PlimoApp/PUIKit/ModalsAndMenus/InputMenuItem.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"

namespace plimo::app {

InputMenuItem::InputMenuItem(const QString& title, QObject* parent)
    : QWidgetAction(parent), container_(new VQView()), textField_(new QLineEdit(container_)) {
    setText(title);
    container_->resize(100, 30);
    auto* layout = new QVBoxLayout(container_);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(textField_);
    textField_->setPlaceholderText(title);
    textField_->installEventFilter(this);
    // The action owns the container from here on, and the field goes with it as its child.
    setDefaultWidget(container_);
    connect(textField_, &QLineEdit::returnPressed, this, &InputMenuItem::commit);
    connect(textField_, &QLineEdit::textChanged, this, [](const QString& text) {
        // The length only: what is typed may be private.
        log::debug("Text did change: " + std::to_string(text.size()) + " characters");
    });
}

void InputMenuItem::commit() {
    // The handler runs first, while the menu is still open.
    if (handler) {
        handler(textField_->text());
    }
    for (QObject* object : associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(object)) {
            menu->close();
        }
    }
}

bool InputMenuItem::eventFilter(QObject* watched, QEvent* event) {
    if (watched == textField_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down) {
        // The item may belong to several menus; the first visible one gets the key. With none
        // visible, the field keeps its Down.
        for (QObject* object : associatedObjects()) {
            auto* menu = qobject_cast<QMenu*>(object);
            if (!menu || !menu->isVisible()) {
                continue;
            }
            // The field gives the keys back to the menu, which moves on as for its own Down.
            menu->setFocus();
            // The menu steps from its active entry, so this item has to be that entry before the
            // key is sent.
            menu->setActiveAction(this);
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(menu, &down);
            return true;
        }
    }
    return QWidgetAction::eventFilter(watched, event);
}

}  // namespace plimo::app
