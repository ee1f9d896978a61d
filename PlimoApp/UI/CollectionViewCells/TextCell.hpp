// A one-field text row of the inspector (an asset's name, its notes): a text view
// edited in place whose web and mail addresses are links, reporting every change
// and the end of editing to its delegate, which also decides what Alt+Return, Tab
// and Shift-Tab do. Links open at rest with a click, while editing only with Ctrl
// held, and only for http, https and mailto. From the first change of an edit to
// its end, misspelled words are marked. GUI thread only.
#pragma once

#include <QFont>
#include <QPointer>
#include <QString>

#include "PlimoApp/PUIKit/Collection/CollectionWidgetCell.hpp"
#include "PlimoApp/PUIKit/VQTextView.hpp"
#include "PlimoApp/PUIKit/WeakDelegate.hpp"

class QMenu;

namespace plimo::app {

class SpellingHighlighter;
class TextCell;

class TextCellDelegate {
public:
    virtual ~TextCellDelegate() = default;
    virtual void textCellDidChangeText(TextCell& cell, const QString& text) = 0;
    virtual void textCellDidEndEditing(TextCell& cell) = 0;
    // Alt+Return: true inserts a line break (else editing ends).
    virtual bool textCellShouldInsertNewline(TextCell& cell) = 0;
    // Tab: true inserts a tab character.
    virtual bool textCellShouldInsertTab(TextCell& cell) = 0;
    // Shift-Tab: true leaves the key to the text view.
    virtual bool textCellShouldInsertBacktab(TextCell& cell) = 0;
};

// The cell's text view: hands its keys, clicks, menu and focus to the cell.
class TextCellView : public VQTextView {
    Q_OBJECT

public:
    TextCellView(TextCell& cell, QWidget* parent);

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QPointer<TextCell> cell_;
};

class TextCell : public CollectionWidgetCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "TextCell";
    static constexpr int kSideInset = 8;

    explicit TextCell(QObject* parent = nullptr);
    ~TextCell() override;

    static void registerIn(CellDelegate& delegate);

    // Shows `text` in `font` with its links marked, keeping the caret's place
    // (clamped to the new text) while editing.
    void setText(const QString& text, const QFont& font);
    QString text() const;
    void setEditable(bool editable);
    bool isEditable() const;
    template <typename Delegate>
    void setDelegate(Delegate* delegate) {
        delegate_.set(delegate);
    }
    void clearDelegate() { delegate_.clear(); }

    // Focuses the text with the caret at the end; nothing unless editable.
    void beginEditing();
    // Hands the focus back, re-marks the links and reports the end, once.
    void endEditing();
    bool isEditingText() const override { return editing_; }
    TextCellView* textView() const { return textView_; }

    // The link under `at` (text view coordinates), or an empty string.
    QString linkAt(const QPoint& at) const;
    // The text view's menu without items that open submenus.
    QMenu* createMenu();

    void prepareForReuse() override;

private:
    friend class TextCellView;

    bool handleKey(QKeyEvent& event);
    void clicked(QMouseEvent& event);
    void reportText();

    // Marks misspellings from the first change of an edit to its end.
    void stopSpelling();

    TextCellView* textView_;
    QPointer<SpellingHighlighter> spelling_;
    WeakDelegate<TextCellDelegate> delegate_;
    QFont font_;
    bool editing_ = false;
    bool rendering_ = false;
};

}  // namespace plimo::app
