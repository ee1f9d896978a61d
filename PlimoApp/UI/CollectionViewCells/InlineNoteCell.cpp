/*
 * Shows an item's text in two ways: at rest from a text document the cell paints, and while
 * editing through a plain-text editor laid over it. The editing_ flag decides which one applies
 * and whether updateText loads raw or formatted text, so it is set before the calls that depend on
 * it. The editor hands keys, focus loss and menu requests back to the cell. Typed changes and
 * markup commands both leave through reportText to the delegate, and the item comes back into view
 * through its observer or the next updateText.
 */
#include "PlimoApp/UI/CollectionViewCells/InlineNoteCell.hpp"

#include <QAbstractTextDocumentLayout>
#include <QBrush>
#include <QColor>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/ObservableManagedObject.hpp"
#include "PlimoCore/AppLink.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/ItemType.hpp"
#include "PlimoApp/Extensions/ColorConversion.hpp"
#include "PlimoApp/Extensions/StyledTextConversion.hpp"
#include "PlimoApp/Extensions/SyncedLinks.hpp"
#include "PlimoApp/PUIKit/AttributedButton.hpp"
#include "PlimoApp/PUIKit/AttributedStringSpecifier.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/PUIKit/KeyCommand.hpp"
#include "PlimoApp/PUIKit/RoundedFill.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"
#include "PlimoApp/UI/CollectionViewCells/CellObjectWatch.hpp"
#include "PlimoApp/UI/CollectionViewCells/CellText.hpp"
#include "PlimoApp/UI/CollectionViewCells/CellWhite.hpp"

namespace plimo::app {

namespace {

constexpr double kNoteTextWhite = 0.16;
constexpr double kNoteStripWhite = 0.98;
constexpr int kNoteStripButtonInset = 4;
constexpr int kNoteBorderWidth = 2;
constexpr double kNoteCornerRadius = 2;
// Kept free under a note's text both at rest and while editing, where the formatting strip's
// height is added to it.
constexpr int kNoteAtRestRoom = 2;

StyledText noteFormattingTitle() {
    const StyledText::Font font = StyledText::Font::system(11);
    const QColor primary = ThemeManager::shared().current()->primaryColor();
    const StyledText::Color grey{0.6, 0.6, 0.6, 1};
    const StyledText::Color accent{primary.redF(), primary.greenF(), primary.blueF(), primary.alphaF()};
    StyledText::ParagraphStyle paragraph;
    paragraph.lineBreakMode = StyledText::LineBreakMode::truncatingTail;
    const std::array<AttributedStringSpecifier, 2> runs{
        AttributedStringSpecifier{"Text formatting is supported. ", font, grey, std::nullopt, std::nullopt},
        AttributedStringSpecifier{"Learn more ", font, accent, std::nullopt, std::nullopt},
    };
    return compose(runs, paragraph);
}

// The length of the common start and of the common end of two texts (not
// overlapping), so an edit replaces only what changed and the editor's undo stays
// small.
std::pair<int, int> noteCommonEnds(const QString& before, const QString& after) {
    const int shorter = static_cast<int>(std::min(before.size(), after.size()));
    int head = 0;
    while (head < shorter && before[head] == after[head]) {
        ++head;
    }
    // Only characters the head has not used may count for the tail. From "aa" to "aaa" the head is
    // 2 and the tail 0, so one "a" is inserted at 2; without the limit the two ends would overlap.
    int tail = 0;
    while (tail < shorter - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
        ++tail;
    }
    return {head, tail};
}

}  // namespace

// The editor

InlineNoteEditor::InlineNoteEditor(InlineNoteCell& cell, QWidget* parent) : QPlainTextEdit(parent), cell_(&cell) {
    setObjectName(QStringLiteral("inlineNoteEditor"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(false);
    document()->setDocumentMargin(0);
    setViewportMargins(InlineNoteCell::kTextInset, 0, InlineNoteCell::kTextInset, 0);
    setAutoFillBackground(true);  // the margins show the editor's background
    // The flag check leaves out text the cell sets itself: applyEdit sends one report of its own
    // when it is done, and createEditor's first fill is no edit. The cell is held by a QPointer,
    // so it reads as null once destroyed.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (cell_ != nullptr && cell_->editing_ && !cell_->applyingCommand_) {
            cell_->reportText();
        }
    });
}

// Builds the strip on the first call and reuses it afterwards. The bottom viewport margin takes
// the strip's height out of the text area, so the strip never covers the last line.
void InlineNoteEditor::showFormattingNote() {
    if (formattingNote_ == nullptr) {
        formattingNote_ = new QWidget(this);
        formattingNote_->setObjectName(QStringLiteral("formattingNote"));
        formattingNote_->setAutoFillBackground(true);
        QPalette palette = formattingNote_->palette();
        palette.setColor(QPalette::Window, cellWhite(kNoteStripWhite));
        formattingNote_->setPalette(palette);
        formattingButton_ = new AttributedButton(formattingNote_);
        formattingButton_->setObjectName(QStringLiteral("formattingHelpButton"));
        formattingButton_->setFocusPolicy(Qt::NoFocus);
        formattingButton_->setAttrTitle(noteFormattingTitle());
        connect(formattingButton_, &QAbstractButton::clicked, this,
                [] { AppLink::openHelp(AppLink::HelpArticle::noteFormatting); });
    }
    setViewportMargins(InlineNoteCell::kTextInset, 0, InlineNoteCell::kTextInset,
                       InlineNoteCell::kFormattingNoteHeight);
    formattingNote_->show();
    // Showing the strip does not resize the editor, so the strip is placed by calling the handler
    // directly; null stands for no real resize.
    resizeEvent(nullptr);
}

void InlineNoteEditor::keyPressEvent(QKeyEvent* event) {
    // The cell sees each key first; one it does not claim is typed or handled by the text edit as
    // usual.
    if (cell_ != nullptr && cell_->handleEditorKey(*event)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void InlineNoteEditor::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    // Focus moving elsewhere ends editing once; a menu or another window taking
    // the keys for a while does not.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason && cell_ != nullptr &&
        cell_->editing_ && cell_->editor_ == this) {
        // endEditing clears editing_ at once, so a focus loss caused by closing the editor does
        // not end it a second time. An editor the cell no longer points to is ignored as well.
        cell_->endEditing();
    }
}

void InlineNoteEditor::contextMenuEvent(QContextMenuEvent* event) {
    if (cell_ != nullptr) {
        cell_->showEditorMenu(event->globalPos());
    }
    // Accepted even without a cell, so the request does not travel on to the parent widget.
    event->accept();
}

void InlineNoteEditor::resizeEvent(QResizeEvent* event) {
    // Null comes from showFormattingNote, which wants only the strip placed; the base class needs
    // a real event.
    if (event != nullptr) {
        QPlainTextEdit::resizeEvent(event);
    }
    if (formattingNote_ != nullptr) {
        formattingNote_->setGeometry(0, height() - InlineNoteCell::kFormattingNoteHeight, width(),
                                     InlineNoteCell::kFormattingNoteHeight);
        const QSize hint = formattingButton_->sizeHint();
        // The button is centred in the strip's height: a hint 16 high starts at (32 - 16) / 2 = 8.
        // A narrow editor cuts its width.
        formattingButton_->setGeometry(kNoteStripButtonInset,
                                       (InlineNoteCell::kFormattingNoteHeight - hint.height()) / 2,
                                       std::min(hint.width(), width() - kNoteStripButtonInset), hint.height());
    }
}

// The cell

InlineNoteCell::InlineNoteCell(QObject* parent) : CollectionCell(parent) { updateText(); }

// The observer's callback captures this cell, so the observation has to end before the cell does.
InlineNoteCell::~InlineNoteCell() { stopObserving(); }

void InlineNoteCell::registerIn(CellDelegate& delegate) { delegate.registerClass<InlineNoteCell>(kReuseIdentifier); }

void InlineNoteCell::configure(const std::shared_ptr<Item>& item, bool canEdit) {
    // Has to come before item_ changes, since it removes the observer from the item that item_
    // still points to.
    stopObserving();
    item_ = item;
    if (item && item->isValid()) {
        // The callback looks the item up again through the weak pointer and compares it with the
        // sender, so a change from an object the cell no longer shows is ignored.
        observer_ = std::make_shared<CellObjectWatch>(this, [this](const ObservableManagedObject* changed) {
            const std::shared_ptr<Item> shown = item_.lock();
            if (shown && changed == shown.get()) {
                updateText();
                setNeedsDisplay();
            }
        });
        item->addObserver(observer_, {"content", "displayStyle"});
    }
    canEdit_ = canEdit;
    updateText();
    setNeedsDisplay();
}

void InlineNoteCell::stopObserving() {
    // The item holds the observer weakly: dropping it ends the observation.
    if (const std::shared_ptr<Item> item = item_.lock(); item && observer_ && item->isValid()) {
        item->removeObserver(*observer_);
    }
    observer_.reset();
}

void InlineNoteCell::setEditMode(bool editMode) {
    editMode_ = editMode;
    if (editor_ != nullptr) {
        QPalette palette = editor_->palette();
        // Base fills the text area and Window the margins around it, so both take the same white
        // or the editor would show a frame. createEditor sets the same pair for an editor opened
        // later.
        palette.setColor(QPalette::Base, cellWhite(editMode_ ? kEditBackgroundWhite : 1));
        palette.setColor(QPalette::Window, cellWhite(editMode_ ? kEditBackgroundWhite : 1));
        editor_->setPalette(palette);
    }
    setNeedsDisplay();
}

bool InlineNoteCell::isHeading() const {
    // An item that is gone or invalid counts as neither heading nor note, so such a cell has no
    // band and keeps its full text height.
    const std::shared_ptr<Item> item = item_.lock();
    return item && item->isValid() && item->itemType() == ItemType::heading;
}

bool InlineNoteCell::isNote() const {
    const std::shared_ptr<Item> item = item_.lock();
    return item && item->isValid() && item->itemType() == ItemType::inlineNote;
}

bool InlineNoteCell::hasHeadingBand() const {
    // Row 0 gets no band, and neither does a cell outside a grid, whose position is unknown.
    return isHeading() && collectionView() != nullptr && index().isValid() && index().row() > 0;
}

QRect InlineNoteCell::contentRect() const {
    const QRect all = bounds();
    if (hasHeadingBand()) {
        // A later heading 100 high keeps a container 36 high, starting at 64; a cell lower than
        // the band gets an empty one.
        return {0, kHeadingBand, all.width(), std::max(0, all.height() - kHeadingBand)};
    }
    return all;
}

QRect InlineNoteCell::textRect() const {
    QRect text = contentRect().adjusted(kTextInset, 0, -kTextInset, 0);
    if (isNote()) {
        // A note 100 high has 98 for its text at rest and 100 - 32 - 2 = 66 while the strip is
        // showing.
        const int room = editing_ ? kFormattingNoteHeight + kNoteAtRestRoom : kNoteAtRestRoom;
        text.setHeight(std::max(0, text.height() - room));
    }
    return text;
}

void InlineNoteCell::updateText() {
    const std::shared_ptr<Item> item = item_.lock();
    if (!item || !item->isValid()) {
        document_ = std::make_unique<QTextDocument>();
        document_->setPlainText(QStringLiteral("Error"));
        document_->setDefaultFont(toQFont(StyledText::Font::system(13)));
    } else {
        // Callers switch editing_ first and call this afterwards; the other way round would load
        // the wrong form of the text.
        document_ = toTextDocument(editing_ ? item->rawAttributedString() : item->attributedString());
    }
    document_->setDocumentMargin(0);
    // Wraps at the width of textRect, so 200 points of cell give lines of 190.
    // applyLayoutAttributes repeats this when the width changes.
    document_->setTextWidth(std::max(0, bounds().width() - 2 * kTextInset));
}

bool InlineNoteCell::beginEditing(bool selectAll, std::optional<QPoint> clickAt) {
    const std::shared_ptr<Item> item = item_.lock();
    // A call during editing changes nothing and reports true; one without a usable item or cell
    // delegate reports false.
    if (editing_ || !item || !item->isValid() || cellDelegate() == nullptr) {
        return editing_;
    }
    // createEditor returns null unless this is set, so it has to be on before the cell delegate is
    // asked for the editor.
    editing_ = true;
    updateText();
    // Without an editor the flag and the raw text are both taken back, leaving the cell as it was
    // at rest.
    if (!cellDelegate()->beginEditing(*this) || editor_ == nullptr) {
        editing_ = false;
        updateText();
        return false;
    }
    if (InlineNoteCellDelegate* delegate = delegate_.get()) {
        delegate->inlineNoteCellDidBeginEditing(*this);
    }
    if (editor_ == nullptr) {
        return false;  // the delegate ended it
    }
    if (FlowGridView* grid = collectionView()) {
        grid->scheduleRelayout();
    }
    const QString text = editor_->toPlainText();
    QTextCursor cursor(editor_->document());
    // Placeholder text is selected whole, so the first key typed replaces it.
    if (selectAll || text == QString::fromUtf8(Item::inlineNoteDefault.data(), Item::inlineNoteDefault.size()) ||
        text == QString::fromUtf8(Item::headingDefault.data(), Item::headingDefault.size())) {
        cursor.select(QTextCursor::Document);
    } else if (clickAt) {
        // The cursor lookup wants viewport coordinates, and the viewport starts where the text
        // rectangle does. In a later heading a click at (25, 74) becomes (20, 10).
        cursor = editor_->cursorForPosition(*clickAt - textRect().topLeft());
        cursor.select(QTextCursor::LineUnderCursor);
    } else {
        cursor.movePosition(QTextCursor::End);
    }
    editor_->setTextCursor(cursor);
    if (isNote()) {
        editor_->showFormattingNote();
    }
    setNeedsDisplay();
    return true;
}

void InlineNoteCell::endEditing() {
    if (!editing_) {
        return;
    }
    // Cleared first, so that a nested call from the delegate or from the editor losing focus
    // returns at the top.
    editing_ = false;
    // Read now, because the editor is closed before the focus is handed on.
    const bool hadFocus = editor_ != nullptr && editor_->hasFocus();
    if (InlineNoteCellDelegate* delegate = delegate_.get()) {
        delegate->inlineNoteCellDidEndEditing(*this);
    }
    // Runs after the delegate was told, so the resting text is built from whatever the delegate
    // left in the item.
    updateText();
    if (editor_ != nullptr && cellDelegate() != nullptr) {
        cellDelegate()->endEditing(*this);
    }
    editor_ = nullptr;
    if (FlowGridView* grid = collectionView()) {
        // The grid takes the focus only if the editor still had it; focus the user has already
        // moved elsewhere stays there.
        if (hadFocus) {
            grid->setFocus(Qt::OtherFocusReason);
        }
        grid->scheduleRelayout();
    }
    setNeedsDisplay();
}

QWidget* InlineNoteCell::createEditor(QWidget* parent) {
    const std::shared_ptr<Item> item = item_.lock();
    if (!editing_ || !item || !item->isValid()) {
        return nullptr;
    }
    auto* editor = new InlineNoteEditor(*this, parent);
    editor->setFont(toQFont(item->defaultContentFont()));
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Base, cellWhite(editMode_ ? kEditBackgroundWhite : 1));
    palette.setColor(QPalette::Window, cellWhite(editMode_ ? kEditBackgroundWhite : 1));
    palette.setColor(QPalette::Text, cellWhite(kNoteTextWhite));
    editor->setPalette(palette);
    // setPlainText fires textChanged while editing_ is already on; the flag keeps the starting
    // text from being reported as a change.
    applyingCommand_ = true;
    editor->setPlainText(QString::fromStdString(item->rawAttributedString().text()));
    applyingCommand_ = false;
    editor_ = editor;
    return editor;
}

void InlineNoteCell::commitEditor(QWidget*) {
    // Every change already went to the delegate; the end of editing commits it.
}

// Escape and Return are settled before the command check, since they work without a modifier.
// False sends the key on to the text edit.
bool InlineNoteCell::handleEditorKey(QKeyEvent& event) {
    if (!editing_) {
        return false;
    }
    const bool command = hasCommandModifier(event.modifiers());
    const bool shift = event.modifiers().testFlag(Qt::ShiftModifier);
    const int key = event.key();
    if (key == Qt::Key_Escape) {
        endEditing();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // A note takes new lines; a heading is one line, so Return ends it.
        if (command || isHeading()) {
            // With the command modifier Return ends a note too.
            endEditing();
            return true;
        }
        return false;
    }
    if (!command) {
        return false;
    }
    // Shifted commands are settled here, so Ctrl+Shift+B does not fall through to bold below.
    if (shift) {
        if (key == Qt::Key_U || key == Qt::Key_O) {
            toggleList(key == Qt::Key_O);
            return true;
        }
        return false;
    }
    switch (key) {
    case Qt::Key_B: wrapSelection(NoteMarkup::kBold, NoteMarkup::kBold); return true;
    case Qt::Key_I: wrapSelection(NoteMarkup::kItalic, NoteMarkup::kItalic); return true;
    case Qt::Key_K: wrapSelection(NoteMarkup::kLinkPrefix, NoteMarkup::kLinkSuffix); return true;
    // Other command keys, such as undo, stay with the editor.
    default: return false;
    }
}

void InlineNoteCell::toggleList(bool ordered) {
    if (editor_ == nullptr) {
        return;
    }
    // selectionStart is the lower end whichever way the selection was dragged, so the length is
    // never negative; it is 0 for a bare caret.
    const QTextCursor cursor = editor_->textCursor();
    applyEdit(NoteMarkup::toggleList(editor_->toPlainText(), cursor.selectionStart(),
                                     cursor.selectionEnd() - cursor.selectionStart(), ordered));
}

void InlineNoteCell::wrapSelection(const QString& prefix, const QString& suffix) {
    if (editor_ == nullptr) {
        return;
    }
    const QTextCursor cursor = editor_->textCursor();
    applyEdit(NoteMarkup::wrapSelection(editor_->toPlainText(), cursor.selectionStart(),
                                        cursor.selectionEnd() - cursor.selectionStart(), prefix, suffix));
}

void InlineNoteCell::applyEdit(const NoteEdit& edit) {
    if (editor_ == nullptr || !edit.changed) {
        return;
    }
    // Replaces only the middle that differs. From "abc" to "aXXbc" the head is 1 and the tail 2,
    // so the range from 1 to 3 - 2 = 1 is empty and the 5 - 1 - 2 = 2 characters "XX" go in there.
    const QString before = editor_->toPlainText();
    const auto [head, tail] = noteCommonEnds(before, edit.text);
    applyingCommand_ = true;
    QTextCursor cursor(editor_->document());
    // The block joins the removal and the insertion into a single undo step.
    cursor.beginEditBlock();
    cursor.setPosition(head);
    cursor.setPosition(static_cast<int>(before.size()) - tail, QTextCursor::KeepAnchor);
    cursor.insertText(edit.text.mid(head, edit.text.size() - head - tail));
    cursor.endEditBlock();
    // These positions count in the new text, so they can be set only after the insertion.
    cursor.setPosition(edit.selectionStart);
    cursor.setPosition(edit.selectionStart + edit.selectionLength, QTextCursor::KeepAnchor);
    editor_->setTextCursor(cursor);
    applyingCommand_ = false;
    // Sent once, after the text is whole and the selection set; the signals fired in between were
    // held back by the flag.
    reportText();
}

void InlineNoteCell::reportText() {
    if (editor_ == nullptr) {
        return;
    }
    if (InlineNoteCellDelegate* delegate = delegate_.get()) {
        delegate->inlineNoteCellDidChangeText(*this, editor_->toPlainText());
    }
}

void InlineNoteCell::showEditorMenu(const QPoint& globalAt) {
    if (editor_ == nullptr) {
        return;
    }
    auto* menu = new QMenu(editor_);
    // popup() below returns while the menu is still open, so the menu deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<InlineNoteEditor> editor = editor_;
    menu->addAction(QStringLiteral("Cut"), editor, [editor] { editor->cut(); });
    menu->addAction(QStringLiteral("Copy"), editor, [editor] { editor->copy(); });
    menu->addAction(QStringLiteral("Paste"), editor, [editor] { editor->paste(); });
    if (InlineNoteCellDelegate* delegate = delegate_.get()) {
        // Called after the standard actions are in place and before the menu shows, so the
        // delegate can still change it.
        delegate->inlineNoteCellWillShowMenu(*this, *menu);
    }
    menu->popup(globalAt);
}

void InlineNoteCell::prepareForReuse() {
    if (editing_) {
        // The row leaves while its text is edited: what was typed is committed,
        // never dropped.
        editing_ = false;
        // editing_ is already off here, so a call to endEditing from the delegate does not report
        // the end twice.
        if (InlineNoteCellDelegate* delegate = delegate_.get()) {
            delegate->inlineNoteCellDidEndEditing(*this);
        }
        editor_ = nullptr;
    }
    CollectionCell::prepareForReuse();
    stopObserving();
}

void InlineNoteCell::applyLayoutAttributes(const QRect& frame, bool animated) {
    // Taken before the base class applies the new frame, to compare the two widths below.
    const int oldWidth = bounds().width();
    CollectionCell::applyLayoutAttributes(frame, animated);
    // Wrapping depends on the width alone, so a change of height or position needs no new text
    // layout.
    if (document_ && frame.width() != oldWidth) {
        document_->setTextWidth(std::max(0, frame.width() - 2 * kTextInset));
    }
}

void InlineNoteCell::setSelected(bool selected, bool animated) {
    CollectionCell::setSelected(selected, animated);
    setNeedsDisplay();
}

void InlineNoteCell::paint(QPainter& painter) { paintContent(painter, true); }

// Shared by the grid, which draws with the border, and dragImage, which draws without it. Without
// the border the fill is always painted, as a drag picture has no viewport behind it.
void InlineNoteCell::paintContent(QPainter& painter, bool withBorder) const {
    const QRect content = contentRect();
    painter.save();
    const QColor fill = cellWhite(editMode_ ? kEditBackgroundWhite : 1);
    // On the grid the container lies on the viewport's own ground, just painted:
    // where that is the container's colour, filling it again changes no pixel.
    if (!withBorder || !liesOnGroundOf(fill)) {
        fillRoundedRect(painter, QRectF(content), kNoteCornerRadius, fill);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // While editing, the editor shows the text, so the cell paints no second copy beneath it.
    if (!editing_ && document_) {
        paintCellText(painter, *document_, QRectF(textRect()), kNoteTextWhite);
    }
    // The border marks the selection only where the page may edit.
    if (withBorder && isSelected() && canEdit_) {
        QPen pen(ThemeManager::shared().current()->primaryColor(), kNoteBorderWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so moving the path in by half of the 2-point width keeps
        // the whole stroke inside the container.
        const double half = kNoteBorderWidth / 2.0;
        painter.drawRoundedRect(QRectF(content).adjusted(half, half, -half, -half), kNoteCornerRadius,
                                kNoteCornerRadius);
    }
    painter.restore();
}

bool InlineNoteCell::liesOnGroundOf(const QColor& colour) const {
    const FlowGridView* grid = collectionView();
    // A translucent colour would blend with the ground and change it, so it does not count as
    // already painted.
    if (grid == nullptr || colour.alpha() != 255) {
        return false;
    }
    const QWidget* viewport = grid->viewport();
    // Whole brushes are compared, so a patterned ground of the same colour does not match.
    return viewport->autoFillBackground() && viewport->palette().brush(viewport->backgroundRole()) == QBrush(colour);
}

QPixmap InlineNoteCell::dragImage(double ratio) const {
    const QRect content = contentRect();
    if (content.isEmpty()) {
        return {};
    }
    // Sized in device pixels while painting stays in points: a container of 100 by 36 at ratio 2
    // gives 200 by 72 pixels.
    QPixmap image(content.size() * ratio);
    image.setDevicePixelRatio(ratio);
    // Leaves the area outside the rounded corners see-through.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Moves the container to the picture's origin, which leaves a later heading's band out of it.
    painter.translate(-content.topLeft());
    paintContent(painter, false);
    return image;
}

bool InlineNoteCell::mousePress(QMouseEvent*, const QPoint& at) {
    // The band above a later heading selects nothing.
    return !contentRect().contains(at);
}

bool InlineNoteCell::mouseRelease(QMouseEvent* event, const QPoint& at) {
    // Checked before the button and the editing state, so a release of any button in the band
    // clears the selection.
    if (!contentRect().contains(at)) {
        if (FlowGridView* grid = collectionView(); grid != nullptr && grid->selectionModel() != nullptr) {
            grid->selectionModel()->clearSelection();
        }
        return true;
    }
    // Links are live only at rest and for the left button.
    if (editing_ || !document_ || event->button() != Qt::LeftButton) {
        return false;
    }
    // Anchors are looked up in document coordinates, which start at the text rectangle's corner,
    // where paintContent draws the document.
    const QString anchor = document_->documentLayout()->anchorAt(QPointF(at - textRect().topLeft()));
    if (anchor.isEmpty()) {
        return false;
    }
    // Notes come from other users: only web and mail links open.
    (void)openSyncedLink(QUrl(anchor));
    return true;
}

// Reads the shown document, so it gives the formatted text at rest, the raw text while editing and
// "Error" without a valid item.
QString InlineNoteCell::accessibleName() const { return document_ ? document_->toPlainText() : QString(); }

}  // namespace plimo::app
