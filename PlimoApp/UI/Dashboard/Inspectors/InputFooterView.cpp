/*
 * Joins a text field and a button into one row and turns their signals and key presses into
 * delegate calls. An event filter on the field takes Return, Enter and Escape before the field
 * sees them. Focus changes across the application are watched to record which widget the field
 * took the keyboard from; cancel later gives it back.
 */
#include "PlimoApp/UI/Dashboard/Inspectors/InputFooterView.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <algorithm>

#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/CollectionViewCells/CellWhite.hpp"

namespace plimo::app {

InputFooterView::InputFooterView(QObject* parent)
    : CollectionWidgetCell(parent), textField_(new VQTextField(cellView())), button_(new VQIconButton(cellView())) {
    cellView()->setObjectName(QStringLiteral("inputFooter"));
    button_->setIcon(VQIconType::checkmark, false);
    button_->resize(kFieldHeight, kFieldHeight);
    textField_->setPlaceholderColor(cellWhite(0.6));
    QPalette palette = textField_->palette();
    palette.setColor(QPalette::Text, cellWhite(0.16));
    textField_->setPalette(palette);
    textField_->setBackgroundColor(cellWhite(0.95));
    textField_->setCornerRadius(2);
    // Until didDisplay runs, Tab skips the field; a click or setFocus still reaches it.
    textField_->setFocusPolicy(Qt::ClickFocus);
    textField_->installEventFilter(this);
    // textChanged also fires for changes made by code, so clearText on a filled field reports an
    // empty text to the delegate.
    connect(textField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (InputFooterDelegate* delegate = delegate_.get()) {
            delegate->inputFooterTextDidChange(*this, text);
        }
    });
    connect(button_, &QAbstractButton::clicked, this, [this] {
        if (InputFooterDelegate* delegate = delegate_.get()) {
            delegate->inputFooterDidSelectButton(*this);
        }
    });
    connect(qApp, &QApplication::focusChanged, this, &InputFooterView::focusMoved);
    cellView()->layout = [this] { layoutFooter(); };
}

InputFooterView::~InputFooterView() = default;

void InputFooterView::layoutFooter() {
    const QRect all = cellView()->rect();
    const int y = std::max(0, (all.height() - kFieldHeight) / 2);
    button_->move(all.width() - kSideInset - button_->width(), y);
    // The field spans the full width between the insets and runs beneath the button, hence the
    // raise below. In a footer 200 wide and 40 high, the field covers x 12 to 188 and the button
    // starts at 164, both at y = 8.
    textField_->setGeometry(kSideInset, y, std::max(0, all.width() - 2 * kSideInset), kFieldHeight);
    button_->raise();
}

// Qt passes a null `old` when no widget of the application had the focus before; the widget
// recorded earlier is then kept.
void InputFooterView::focusMoved(QWidget* old, QWidget* now) {
    // Remember who had the keyboard before the field, never the field's own parts.
    if (now == textField_ && old != nullptr && old != textField_ && !cellView()->isAncestorOf(old)) {
        previousResponder_ = old;
    }
}

void InputFooterView::cancel() {
    // The pointer is a QPointer, so a widget destroyed in the meantime reads as none and the
    // window takes the focus.
    if (previousResponder_) {
        previousResponder_->setFocus(Qt::OtherFocusReason);
    } else if (QWidget* window = textField_->window(); window != nullptr) {
        textField_->clearFocus();
        window->setFocus(Qt::OtherFocusReason);
    }
}

bool InputFooterView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == textField_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            cancel();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (InputFooterDelegate* delegate = delegate_.get()) {
                delegate->inputFooterDidReturn(*this);
            }
            // Return is consumed even without a delegate, so the line edit does not emit
            // returnPressed.
            return true;
        }
    }
    return CollectionWidgetCell::eventFilter(watched, event);
}

void InputFooterView::didDisplay() { textField_->setFocusPolicy(Qt::StrongFocus); }

void InputFooterView::clearText() {
    textField_->setText(QString());  // unlike clear(), also drops the field's undo steps
}

void InputFooterView::prepareForReuse() {
    CollectionWidgetCell::prepareForReuse();
    previousResponder_.clear();
    button_->setHovered(false);
}

}  // namespace plimo::app
