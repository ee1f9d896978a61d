/*
 * Keeps a line edit locked (read-only, without focus, deaf to the mouse) until a click on the
 * widget around it starts an entry. The read-only flag is the whole editing state: beginEntry()
 * clears it, endEditing() sets it. While it is clear, the event filter sees the field's keys first
 * and passes finished text to the delegate. Reporting does not end the entry; losing the focus
 * does.
 */
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorInsertHeader.hpp"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/ImageTint.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"

namespace plimo::app {

KitNavigatorInsertHeader::KitNavigatorInsertHeader(QWidget* parent)
    : QWidget(parent), imageView_(new QLabel(this)), textField_(new QLineEdit(this)) {
    setAttribute(Qt::WA_Hover);
    setFixedHeight(kHeight);
    const QImage add =
        tinted(iconImage(QStringLiteral("add"), QSize(16, 16), devicePixelRatioF()), style::lightIconColor());
    QPixmap pixmap = QPixmap::fromImage(add);
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    imageView_->setPixmap(pixmap);
    textField_->setPlaceholderText(QStringLiteral("Add Section..."));
    textField_->setFrame(false);
    textField_->setReadOnly(true);
    // Clicks on the text fall through to this widget, whose mouseReleaseEvent() starts the entry.
    textField_->setAttribute(Qt::WA_TransparentForMouseEvents);
    textField_->setFocusPolicy(Qt::NoFocus);
    textField_->setStyleSheet(QStringLiteral("background: transparent; color: %1;").arg(style::darkTextColor().name()));
    QFont font = textField_->font();
    font.setPixelSize(13);
    textField_->setFont(font);
    textField_->installEventFilter(this);
}

bool KitNavigatorInsertHeader::isEditing() const { return !textField_->isReadOnly(); }

void KitNavigatorInsertHeader::beginEntry() {
    textField_->setReadOnly(false);
    textField_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    textField_->setFocusPolicy(Qt::StrongFocus);
    textField_->setText(toQString(Section::placeholderName));
    textField_->setFocus(Qt::MouseFocusReason);
    textField_->selectAll();
}

void KitNavigatorInsertHeader::mouseReleaseEvent(QMouseEvent* event) {
    if (!isEditing()) {
        beginEntry();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void KitNavigatorInsertHeader::endEditing() {
    if (!isEditing()) {
        return;
    }
    // An empty field shows the "Add Section..." placeholder again.
    textField_->clear();
    textField_->setReadOnly(true);
    textField_->setAttribute(Qt::WA_TransparentForMouseEvents);
    textField_->setFocusPolicy(Qt::NoFocus);
}

bool KitNavigatorInsertHeader::eventFilter(QObject* watched, QEvent* event) {
    if (watched != textField_ || !isEditing()) {
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            // Losing the focus sends a FocusOut back through this filter, and that ends the entry.
            textField_->clearFocus();
            return true;
        }
        // Tab must be taken here: if it went on, Qt would move the focus to another widget and the
        // entry would end.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) {
            if (delegate_ != nullptr) {
                // The delegate may refill the field for the next entry (after Tab).
                delegate_->insertHeaderDidEnter(*this, textField_->text(), key != Qt::Key_Tab);
            }
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Text left in the field is dropped unreported. The event still goes on, so the line edit
        // handles its own loss of focus.
        endEditing();
    }
    return QWidget::eventFilter(watched, event);
}

void KitNavigatorInsertHeader::resizeEvent(QResizeEvent*) {
    // At a width of 200 the field runs from 30 to 192, which leaves 8 free on the right.
    imageView_->setGeometry(12, (height() - 16) / 2, 16, 16);
    textField_->setGeometry(30, 0, std::max(0, width() - 38), height());
}

}  // namespace plimo::app
