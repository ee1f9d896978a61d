// The grid cell of a heading or an inline note. At rest it paints the item's
// display text (a note's Markdown as formatting, its links live) from the same
// text document the gallery layout measures; while editing it lays a plain-text
// editor over itself showing the raw Markdown, with Ctrl+B/I/K and
// Ctrl+Shift+U/O inserting markup and, under a note, a strip pointing to the
// formatting help.
//
// The cell stores nothing: every change goes to its delegate as the whole text,
// and the end of editing too; the page keeps the text as the item's editing
// content and commits it. Typing undo is the editor's own. A heading below the
// first item of its section leaves a 64-point band above it, which only clears
// the selection when clicked. GUI thread only.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <memory>
#include <optional>

#include "PlimoApp/PUIKit/Collection/CollectionCell.hpp"
#include "PlimoApp/PUIKit/WeakDelegate.hpp"
#include "PlimoApp/UI/CollectionViewCells/NoteMarkup.hpp"

class QMenu;
class QTextDocument;

namespace plimo {
class Item;
}  // namespace plimo

namespace plimo::app {

class AttributedButton;
class InlineNoteCell;
class CellObjectWatch;

class InlineNoteCellDelegate {
public:
    virtual ~InlineNoteCellDelegate() = default;
    virtual void inlineNoteCellDidBeginEditing(InlineNoteCell& cell) = 0;
    // After every change, with the whole current text.
    virtual void inlineNoteCellDidChangeText(InlineNoteCell& cell, const QString& text) = 0;
    virtual void inlineNoteCellDidEndEditing(InlineNoteCell& cell) = 0;
    // The Cut/Copy/Paste menu is about to pop up.
    virtual void inlineNoteCellWillShowMenu(InlineNoteCell& cell, QMenu& menu) = 0;
};

// The editor the cell lays over itself: the raw text, and its command keys.
class InlineNoteEditor : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit InlineNoteEditor(InlineNoteCell& cell, QWidget* parent);
    // The strip under a note's text while it is edited; none for a heading.
    QWidget* formattingNote() const { return formattingNote_; }
    AttributedButton* formattingButton() const { return formattingButton_; }
    void showFormattingNote();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<InlineNoteCell> cell_;
    QWidget* formattingNote_ = nullptr;
    AttributedButton* formattingButton_ = nullptr;
};

class InlineNoteCell : public CollectionCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "InlineNoteCell";
    static constexpr int kHeadingBand = 64;
    static constexpr int kFormattingNoteHeight = 32;
    // The text's room on either side, at rest and while editing (the text system's
    // line padding), so it clears the selection border and does not jump when
    // editing begins.
    static constexpr int kTextInset = 5;
    static constexpr double kEditBackgroundWhite = 0.95;

    explicit InlineNoteCell(QObject* parent = nullptr);
    ~InlineNoteCell() override;

    static void registerIn(CellDelegate& delegate);

    // Binds the cell to `item` (none: "Error"), observing its content and display
    // style, and whether the page may edit through it.
    void configure(const std::shared_ptr<Item>& item, bool canEdit);
    template <typename Delegate>
    void setDelegate(Delegate* delegate) {
        delegate_.set(delegate);
    }
    void clearDelegate() { delegate_.clear(); }
    // The page's edit mode: a grey background while on.
    void setEditMode(bool editMode);
    bool editMode() const { return editMode_; }
    bool canEdit() const { return canEdit_; }
    std::shared_ptr<Item> item() const { return item_.lock(); }

    // Rebuilds the shown text from the item: the raw Markdown while editing, else
    // the display text.
    void updateText();
    // The text shown at rest (also what the gallery layout measures).
    const QTextDocument* textDocument() const { return document_.get(); }

    // Opens the editor over the cell. The whole text is selected when `selectAll`
    // or when the text is the item's default; else, for a click at `clickAt` (cell
    // coordinates), the line under it; else the caret goes to the end. False when
    // the cell has no item or no grid.
    bool beginEditing(bool selectAll, std::optional<QPoint> clickAt = std::nullopt);
    void endEditing();
    bool isEditingText() const override { return editing_; }
    InlineNoteEditor* editor() const { return editor_; }

    // The editor's commands (Ctrl+Shift+U / Ctrl+Shift+O; Ctrl+B, Ctrl+I, Ctrl+K).
    void toggleList(bool ordered);
    void wrapSelection(const QString& prefix, const QString& suffix);
    // Handles a key of the editor; true when it was a command of the cell.
    bool handleEditorKey(QKeyEvent& event);
    void showEditorMenu(const QPoint& globalAt);

    // The rounded container of the text, in cell coordinates (below a later
    // heading's band), and the text's own rectangle in it.
    QRect contentRect() const;
    QRect textRect() const;

    void prepareForReuse() override;
    void applyLayoutAttributes(const QRect& frame, bool animated) override;
    void setSelected(bool selected, bool animated) override;
    void paint(QPainter& painter) override;
    // The picture a drag of the cell shows: the rounded container with its text at
    // `ratio` device pixels per point, without the selection border (none while
    // there is nothing to show).
    QPixmap dragImage(double ratio) const;
    bool mousePress(QMouseEvent* event, const QPoint& at) override;
    bool mouseRelease(QMouseEvent* event, const QPoint& at) override;
    QWidget* createEditor(QWidget* parent) override;
    QRect editorRect() const override { return contentRect(); }
    void commitEditor(QWidget* editor) override;
    QString accessibleName() const override;

private:
    friend class CellObjectWatch;
    friend class InlineNoteEditor;

    void paintContent(QPainter& painter, bool withBorder) const;
    // Whether the grid paints its viewport, under the cell, plainly in `colour`.
    bool liesOnGroundOf(const QColor& colour) const;
    bool isHeading() const;
    bool isNote() const;
    bool hasHeadingBand() const;
    void applyEdit(const NoteEdit& edit);
    void reportText();
    void stopObserving();

    std::weak_ptr<Item> item_;
    std::shared_ptr<CellObjectWatch> observer_;
    WeakDelegate<InlineNoteCellDelegate> delegate_;
    std::unique_ptr<QTextDocument> document_;
    QPointer<InlineNoteEditor> editor_;
    bool editMode_ = false;
    bool canEdit_ = false;
    bool editing_ = false;
    bool applyingCommand_ = false;
};

}  // namespace plimo::app
