// A menu entry that holds a text field, so a value can be typed in an open menu.
// Return hands the text to the handler and closes the menu; Down leaves the field
// and moves the menu's highlight to the next entry. Typing logs only the text's
// length. GUI thread only.
#pragma once

#include <QWidgetAction>
#include <functional>

class QLineEdit;

namespace plimo::app {

class VQView;

class InputMenuItem : public QWidgetAction {
    Q_OBJECT

public:
    using Handler = std::function<void(const QString&)>;

    explicit InputMenuItem(const QString& title = {}, QObject* parent = nullptr);

    QLineEdit* textField() const { return textField_; }
    VQView* container() const { return container_; }
    Handler handler;

    // Runs the handler (when set) with the text, then closes the menus showing
    // this item.
    void commit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    VQView* container_;
    QLineEdit* textField_;
};

}  // namespace plimo::app
