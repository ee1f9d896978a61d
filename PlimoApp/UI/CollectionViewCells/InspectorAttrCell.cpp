/*
 * Builds an inspector row whose right side shows one detail view at a time, a text field or a
 * button, each made when first asked for and then kept for later rows. The configure overloads
 * choose the view and fill it, and showDetail swaps it in and lays the row out. While the user
 * types, the field passes keys and focus changes to the cell, which turns them into delegate
 * calls. The editing_ flag ties these together: gaining the focus sets it, and endEditing clears
 * it before the text is reported.
 */
#include "PlimoApp/UI/CollectionViewCells/InspectorAttrCell.hpp"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <algorithm>

#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/PUIKit/KeyCommand.hpp"
#include "PlimoApp/PUIKit/LabelStyle.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/UI/CollectionViewCells/CellEditing.hpp"
#include "PlimoApp/UI/CollectionViewCells/CellWhite.hpp"

namespace plimo::app {

InspectorAttrField::InspectorAttrField(InspectorAttrCell& cell, QWidget* parent) : QLineEdit(parent), cell_(&cell) {
    setObjectName(QStringLiteral("inspectorAttrField"));
    setFrame(false);
    setFont(systemFont(13));
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, cellWhite(0.16));
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    // textEdited comes from user edits and not from setText, so filling the row in configure does
    // not reach the delegate as a change.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (cell_ == nullptr || !cell_->isEditing()) {
            return;
        }
        if (InspectorAttrCellDelegate* delegate = cell_->delegate_.get()) {
            delegate->attributeCellDidChangeText(*cell_, text);
        }
    });
}

bool InspectorAttrField::event(QEvent* event) {
    // Tab and Shift-Tab reach event() before the focus chain takes them.
    if (event->type() == QEvent::KeyPress && cell_ != nullptr && !isReadOnly() &&
        cell_->handleFieldKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    // Keys the cell declines, and those of a read-only field, take the normal QLineEdit path,
    // including Tab moving the focus.
    return QLineEdit::event(event);
}

void InspectorAttrField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (cell_ != nullptr && !isReadOnly()) {
        cell_->fieldBeganEditing();
    }
}

void InspectorAttrField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The reason decides. After a loss that does not end the edit, editing_ stays set, and the
    // returning focus reports no second begin.
    if (cell_ != nullptr && focusLossEndsEditing(event->reason())) {
        cell_->fieldEndedEditing();
    }
}

InspectorAttrCell::InspectorAttrCell(QObject* parent)
    : CollectionWidgetCell(parent), titleLabel_(new QLabel(cellView())), detailContainer_(new QWidget(cellView())) {
    styleText(*titleLabel_, 11, false, cellWhite(0.6));
    titleLabel_->setTextFormat(Qt::PlainText);
    titleLabel_->setObjectName(QStringLiteral("inspectorAttrTitle"));
    detailContainer_->setObjectName(QStringLiteral("inspectorAttrDetail"));
    cellView()->layout = [this] { layoutRow(); };
}

InspectorAttrCell::~InspectorAttrCell() = default;

void InspectorAttrCell::registerIn(CellDelegate& delegate) {
    delegate.registerClass<InspectorAttrCell>(kReuseIdentifier);
}

void InspectorAttrCell::layoutRow() {
    const QRect all = cellView()->rect();
    const int centre = all.height() / 2;
    const int titleHeight = titleLabel_->sizeHint().height();
    titleLabel_->setGeometry(kSideInset, centre - titleHeight / 2, kTitleWidth, titleHeight);
    const int left = kSideInset + kTitleWidth + kTitleGap;
    // The left edge is 12 + 60 + 4 = 76. A row 300 wide gives the container 300 - 12 - 76 = 212;
    // below 88 the difference turns negative and is held at 0.
    detailContainer_->setGeometry(left, centre - kDetailHeight / 2, std::max(0, all.width() - kSideInset - left),
                                  kDetailHeight);
    for (QWidget* child : detailContainer_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The field fills the container; the button keeps its own width from the left.
        const int width = child == inputField_ ? detailContainer_->width()
                                               : std::min(detailContainer_->width(), child->sizeHint().width());
        child->setGeometry(0, 0, width, kDetailHeight);
    }
}

InspectorAttrField* InspectorAttrCell::inputField() {
    if (inputField_ == nullptr) {
        inputField_ = new InspectorAttrField(*this, detailContainer_);
        // Hidden explicitly, so that showing the container cannot bring the field up beside
        // another detail view; showDetail is what reveals it.
        inputField_->hide();
    }
    return inputField_;
}

VQButton* InspectorAttrCell::button() {
    if (button_ == nullptr) {
        button_ = new VQButton(detailContainer_);
        button_->setObjectName(QStringLiteral("inspectorAttrButton"));
        button_->apply(PMButtonStyle::subtle);
        button_->setBorderWidth(1);
        button_->setUseLayer(true);
        button_->hide();
        connect(button_, &QAbstractButton::clicked, this, [this] {
            // The delegate is looked up at the click, so the button can be made before a delegate
            // is set and keeps working when a reused cell gets another one.
            if (InspectorAttrCellDelegate* delegate = delegate_.get()) {
                delegate->attributeCellDidSelectButton(*this, *button_);
            }
        });
    }
    return button_;
}

void InspectorAttrCell::showDetail(QWidget* view) {
    // Leaving early spares a field that is already shown from being hidden, which would take its
    // focus away. isVisibleTo also holds while the cell itself is off screen.
    if (view->parentWidget() == detailContainer_ && view->isVisibleTo(detailContainer_)) {
        return;
    }
    for (QWidget* child : detailContainer_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
    }
    // Changing a widget's parent hides it, so show() has to come after setParent().
    view->setParent(detailContainer_);
    view->show();
    layoutRow();
}

void InspectorAttrCell::showReadOnlyValue(const QString& text) {
    showDetail(inputField());
    inputField_->setReadOnly(true);
    // The same field serves editable rows; without this an empty value would show the placeholder
    // of an earlier one.
    inputField_->setPlaceholderText(QString());
    inputField_->setText(text);
    inputField_->setCursorPosition(0);
}

void InspectorAttrCell::configure(const QString& title, const std::optional<QString>& value) {
    titleLabel_->setText(title);
    // Only a missing value becomes "..."; a present but empty string is shown as empty.
    showReadOnlyValue(value.value_or(QStringLiteral("...")));
}

void InspectorAttrCell::configure(const InspectorAttribute& attribute, bool editable) {
    titleLabel_->setText(attribute.title);
    if (attribute.displayStyle == InspectorAttribute::DisplayStyle::input) {
        if (editable) {
            showDetail(inputField());
            inputField_->setReadOnly(false);
            inputField_->setPlaceholderText(attribute.placeholder);
            inputField_->setText(attribute.value);
            inputField_->setCursorPosition(0);
            return;
        }
        // Without editing, a blank value is replaced by the placeholder as ordinary text: "  "
        // with the placeholder "None" shows "None", and " 12 " shows "12". The editable branch
        // above keeps the value untrimmed, since that text is what gets committed.
        const QString trimmed = attribute.value.trimmed();
        showReadOnlyValue(trimmed.isEmpty() ? attribute.placeholder : trimmed);
        return;
    }
    if (!editable) {
        showReadOnlyValue(attribute.value);
        return;
    }
    VQButton* valueButton = button();
    valueButton->setTitle(attribute.value);
    valueButton->setBackgroundColor(cellWhite(0.95));
    valueButton->setTitleColor(cellWhite(0.16));
    valueButton->setTitleDisableColor(cellWhite(0.16));
    // The theme's colour is read at each configure, so the button takes up a new theme when its
    // row is next configured.
    valueButton->setTitleHoverColor(ThemeManager::shared().current()->primaryColor());
    valueButton->setBackgroundDisableColor(QColor(Qt::transparent));
    valueButton->setEnabled(true);
    showDetail(valueButton);
}

// cellEditingKey classifies the key and consults the two callbacks for Tab and Shift-Tab; without
// a delegate both answer false. Returning true makes the field's event() accept the key and stop
// there.
bool InspectorAttrCell::handleFieldKey(QKeyEvent& event) {
    CellEditingKeys keys;
    keys.shouldInsertTab = [this] {
        InspectorAttrCellDelegate* delegate = delegate_.get();
        return delegate != nullptr && delegate->attributeCellShouldTab(*this);
    };
    keys.shouldPassBacktab = [this] {
        InspectorAttrCellDelegate* delegate = delegate_.get();
        return delegate != nullptr && delegate->attributeCellShouldBackTab(*this);
    };
    switch (cellEditingKey(event, keys)) {
    case CellEditingKey::insertTab:
        if (inputField_ != nullptr) {
            inputField_->insert(QStringLiteral("\t"));
        }
        return true;
    case CellEditingKey::swallowed: return true;
    case CellEditingKey::endEditing: endEditing(); return true;
    // Returning false leaves these keys to QLineEdit.
    case CellEditingKey::insertNewline:
    case CellEditingKey::notHandled: return false;
    }
    return false;
}

void InspectorAttrCell::fieldBeganEditing() {
    if (editing_) {
        return;
    }
    editing_ = true;
    if (InspectorAttrCellDelegate* delegate = delegate_.get()) {
        delegate->attributeCellDidBeginEditing(*this);
    }
}

void InspectorAttrCell::fieldEndedEditing() {
    // An end without a begin (a read-only field losing the focus) commits nothing.
    if (editing_) {
        endEditing();
    }
}

void InspectorAttrCell::endEditing() {
    // Cleared first: handing the focus away below ends the field's editing too, and
    // the edit must be committed once.
    editing_ = false;
    if (inputField_ == nullptr) {
        return;
    }
    // The focus loss this causes re-enters fieldEndedEditing, which finds editing_ false and does
    // nothing. The delegate is looked up afterwards, so a change made to it during the handover
    // counts.
    handFocusBack(*inputField_, collectionView());
    inputField_->deselect();
    inputField_->setCursorPosition(0);
    if (InspectorAttrCellDelegate* delegate = delegate_.get()) {
        delegate->attributeCellDidEndEditing(*this, inputField_->text());
    }
}

void InspectorAttrCell::prepareForReuse() {
    CollectionWidgetCell::prepareForReuse();
    // An unfinished edit is dropped, not committed: a later focus loss finds no edit to end. The
    // delegate is cleared too and must be set again for the next row.
    editing_ = false;
    delegate_.clear();
}

}  // namespace plimo::app
