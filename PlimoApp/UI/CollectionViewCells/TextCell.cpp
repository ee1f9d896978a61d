/*
 * Runs an inspector text row whose view forwards keys, focus, link clicks and text changes to the
 * cell. Focus on an editable view, or beginEditing(), sets editing_; typing then reaches the
 * delegate through reportText(), and endEditing() closes the edit. Two flags steer this: editing_
 * decides whether keys are handled and an end is reported, and rendering_ keeps setText()'s own
 * writes from being reported as typing. Links are character formats that setText() lays over the
 * text, so they are renewed only when it runs, as it does at the end of an edit.
 */
#include "PlimoApp/UI/CollectionViewCells/TextCell.hpp"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QUrl>
#include <algorithm>
#include <string>

#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Utilities/LinkDetector.hpp"
#include "PlimoApp/Extensions/SyncedLinks.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/PUIKit/KeyCommand.hpp"
#include "PlimoApp/PUIKit/SpellingHighlighter.hpp"
#include "PlimoApp/UI/CollectionViewCells/CellEditing.hpp"
#include "PlimoApp/UI/CollectionViewCells/CellWhite.hpp"

namespace plimo::app {

TextCellView::TextCellView(TextCell& cell, QWidget* parent) : VQTextView(parent), cell_(&cell) {
    setObjectName(QStringLiteral("textCellView"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(0);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, cellWhite(0.16));
    setPalette(palette);
    setPlaceholderColor(cellWhite(0.6));
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // setText() replaces the whole document, which also fires textChanged; without this check
        // the delegate would hear of text the user never typed.
        if (cell_ != nullptr && !cell_->rendering_) {
            cell_->reportText();
        }
    });
}

bool TextCellView::event(QEvent* event) {
    // Tab and Shift-Tab reach event() before the focus chain takes them.
    if (event->type() == QEvent::KeyPress && cell_ != nullptr && cell_->handleKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return VQTextView::event(event);
}

void TextCellView::focusInEvent(QFocusEvent* event) {
    VQTextView::focusInEvent(event);
    // A read-only view can take the focus too, for selecting text, and that must not count as an
    // edit.
    if (cell_ != nullptr && !isReadOnly()) {
        cell_->editing_ = true;
    }
}

void TextCellView::focusOutEvent(QFocusEvent* event) {
    VQTextView::focusOutEvent(event);
    // The reason for the loss decides: where focusLossEndsEditing() says no, the edit stays open.
    // When endEditing() itself gives the focus away, editing_ is already false and nothing runs
    // twice.
    if (cell_ != nullptr && cell_->editing_ && focusLossEndsEditing(event->reason())) {
        cell_->endEditing();
    }
}

void TextCellView::mouseReleaseEvent(QMouseEvent* event) {
    if (cell_ != nullptr && event->button() == Qt::LeftButton &&
        !cell_->linkAt(event->position().toPoint()).isEmpty()) {
        cell_->clicked(*event);
        event->accept();
        return;
    }
    VQTextView::mouseReleaseEvent(event);
}

void TextCellView::contextMenuEvent(QContextMenuEvent* event) {
    if (cell_ == nullptr) {
        return;
    }
    QMenu* menu = cell_->createMenu();
    // popup() does not wait for the menu, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

// The view is a child of cellView(), which owns it; textView_ is a plain pointer and is not
// deleted here.
TextCell::TextCell(QObject* parent) : CollectionWidgetCell(parent), textView_(new TextCellView(*this, cellView())) {
    textView_->setReadOnly(true);
    textView_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    cellView()->layout = [this] {
        const QRect all = cellView()->rect();
        // A cell 200 wide gives a view 184 wide starting at 8; below 16 the width stays at 0.
        textView_->setGeometry(kSideInset, 0, std::max(0, all.width() - 2 * kSideInset), all.height());
    };
}

TextCell::~TextCell() = default;

void TextCell::registerIn(CellDelegate& delegate) { delegate.registerClass<TextCell>(kReuseIdentifier); }

QString TextCell::text() const { return textView_->toPlainText(); }

void TextCell::setEditable(bool editable) {
    // setReadOnly() sets interaction flags of its own, so the flags wanted here have to be set
    // after it.
    textView_->setReadOnly(!editable);
    textView_->setTextInteractionFlags(editable ? Qt::TextEditorInteraction
                                                : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

bool TextCell::isEditable() const { return !textView_->isReadOnly(); }

void TextCell::setText(const QString& text, const QFont& font) {
    font_ = font;
    textView_->setFont(font);
    // Read before setPlainText(), which sends the caret back to the start.
    const int caret = textView_->textCursor().position();
    rendering_ = true;
    textView_->setPlainText(text);
    // The detector reports UTF-8 byte ranges; the document counts UTF-16 units.
    const std::string bytes = text.toStdString();
    for (const DetectedLink& link : detectLinks(bytes)) {
        const int start = static_cast<int>(QString::fromUtf8(bytes.data(), qsizetype(link.location)).size());
        const int length =
            static_cast<int>(QString::fromUtf8(bytes.data() + link.location, qsizetype(link.length)).size());
        QTextCursor cursor(textView_->document());
        cursor.setPosition(start);
        cursor.setPosition(start + length, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setAnchor(true);
        format.setAnchorHref(QString::fromStdString(link.url));
        // Merging adds the link and leaves the characters' other formatting as it was.
        cursor.mergeCharFormat(format);
    }
    rendering_ = false;
    if (textView_->hasFocus()) {
        QTextCursor cursor = textView_->textCursor();
        cursor.setPosition(std::clamp(caret, 0, static_cast<int>(text.size())));
        textView_->setTextCursor(cursor);
    }
}

void TextCell::beginEditing() {
    if (!isEditable()) {
        return;
    }
    textView_->setFocus(Qt::OtherFocusReason);
    // Set here as well as in focusInEvent(), because a window that is not active delivers no focus
    // event yet.
    editing_ = true;
    textView_->moveCursor(QTextCursor::End);
}

void TextCell::endEditing() {
    if (!editing_) {
        return;
    }
    // Cleared first: handing the focus away below ends editing too, and the end is
    // reported once.
    editing_ = false;
    // The highlighter goes before setText() rewrites the document, so it does not mark the resting
    // text again.
    stopSpelling();
    handFocusBack(*textView_, collectionView());
    QTextCursor cursor = textView_->textCursor();
    cursor.setPosition(0);
    textView_->setTextCursor(cursor);
    // Runs the link detection over what was typed. rendering_ silences the change notice, and the
    // delegate is told only afterwards, when the flag, marks and links are settled.
    setText(textView_->toPlainText(), font_);
    if (TextCellDelegate* delegate = delegate_.get()) {
        delegate->textCellDidEndEditing(*this);
    }
}

void TextCell::stopSpelling() {
    if (spelling_ != nullptr) {
        // Detached from the document before it is deleted. The QPointer then reads null, so a
        // second call does nothing and the next edit makes a new highlighter.
        spelling_->setDocument(nullptr);
        delete spelling_.data();
    }
}

// Runs for each change outside setText(). The null check makes one highlighter per edit, and none
// when the text changes outside an edit.
void TextCell::reportText() {
    if (editing_ && spelling_ == nullptr) {
        spelling_ = new SpellingHighlighter(textView_->document());
        // At once, not on the next turn: the marks follow the typing from here.
        spelling_->rehighlight();
    }
    if (TextCellDelegate* delegate = delegate_.get()) {
        delegate->textCellDidChangeText(*this, textView_->toPlainText());
    }
}

// True means the key is used up; false lets TextCellView::event() pass it to the text view. The
// three questions look the delegate up when asked, and answer no when it is gone.
bool TextCell::handleKey(QKeyEvent& event) {
    if (!editing_) {
        return false;
    }
    CellEditingKeys keys;
    keys.shouldInsertTab = [this] {
        TextCellDelegate* delegate = delegate_.get();
        return delegate != nullptr && delegate->textCellShouldInsertTab(*this);
    };
    keys.shouldPassBacktab = [this] {
        TextCellDelegate* delegate = delegate_.get();
        return delegate != nullptr && delegate->textCellShouldInsertBacktab(*this);
    };
    keys.shouldInsertNewline = [this] {
        TextCellDelegate* delegate = delegate_.get();
        return delegate != nullptr && delegate->textCellShouldInsertNewline(*this);
    };
    switch (cellEditingKey(event, keys)) {
    case CellEditingKey::insertTab: textView_->insertPlainText(QStringLiteral("\t")); return true;
    case CellEditingKey::insertNewline:
        textView_->insertPlainText(QStringLiteral("\n"));
        return true;  // the change was reported by the text's own notice
    case CellEditingKey::swallowed: return true;
    case CellEditingKey::endEditing: endEditing(); return true;
    case CellEditingKey::notHandled: return false;
    }
    return false;
}

QString TextCell::linkAt(const QPoint& at) const {
    const QTextCursor cursor = textView_->cursorForPosition(at);
    QString link = cursor.charFormat().anchorHref();
    if (link.isEmpty() && !cursor.atBlockEnd()) {
        // The format before the caret is read; the character after it counts too.
        QTextCursor next = cursor;
        next.movePosition(QTextCursor::NextCharacter);
        link = next.charFormat().anchorHref();
    }
    return link;
}

void TextCell::clicked(QMouseEvent& event) {
    const QPoint at = event.position().toPoint();
    const QString link = linkAt(at);
    const bool follow = !textView_->hasFocus() || hasCommandModifier(event.modifiers());
    if (follow) {
        (void)openSyncedLink(QUrl(link));
    }
    // The caret moves to the click whether or not the link was followed, since the text view does
    // not get this release.
    textView_->setTextCursor(textView_->cursorForPosition(at));
}

QMenu* TextCell::createMenu() {
    QMenu* menu = textView_->createStandardContextMenu();
    // actions() returns a list of its own, so removing entries from the menu does not disturb the
    // loop.
    for (QAction* action : menu->actions()) {
        if (action->menu() != nullptr) {
            menu->removeAction(action);
        }
    }
    return menu;
}

void TextCell::prepareForReuse() {
    CollectionWidgetCell::prepareForReuse();
    // Cleared directly instead of through endEditing(), so these steps report no end to the
    // delegate, and a later loss of focus finds no edit to close.
    editing_ = false;
    stopSpelling();
    setEditable(false);
    QTextCursor cursor = textView_->textCursor();
    cursor.setPosition(0);
    textView_->setTextCursor(cursor);
}

}  // namespace plimo::app
