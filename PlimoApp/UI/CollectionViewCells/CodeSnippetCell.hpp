// A piece of generated code in the inspectors: the language's logo, a language
// button, a copy button and the code itself, read-only but selectable, in the
// code font. The inspector decides what the buttons do; the cell reports presses
// and keeps the copy button in its resting look when it is made and reused (a
// checkmark left from an earlier copy goes). GUI thread only.
#pragma once

#include <QPlainTextEdit>
#include <QPointer>

#include "PlimoApp/PUIKit/Collection/CollectionWidgetCell.hpp"
#include "PlimoApp/PUIKit/WeakDelegate.hpp"

namespace plimo::app {

class AccentTeritaryButton;
class CodeSnippetCell;
class VQButton;
class VQIconButton;
class VQImageView;

class CodeSnippetCellDelegate {
public:
    virtual ~CodeSnippetCellDelegate() = default;
    // `button` is the language button or the copy button (told apart by identity).
    virtual void codeSnippetCell(CodeSnippetCell& cell, VQButton& button) = 0;
};

class CodeSnippetCell : public CollectionWidgetCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "CodeSnippetCell";
    static constexpr int kBarHeight = 24;
    static constexpr int kSideInset = 12;
    static constexpr int kLogoSide = 16;
    static constexpr int kCopySide = 20;

    explicit CodeSnippetCell(QObject* parent = nullptr);
    ~CodeSnippetCell() override;

    static void registerIn(CellDelegate& delegate);

    AccentTeritaryButton* typeButton() const { return typeButton_; }
    VQIconButton* saveButton() const { return saveButton_; }
    VQImageView* imageView() const { return imageView_; }
    QPlainTextEdit* textView() const { return textView_; }
    void setCode(const QString& code) { textView_->setPlainText(code); }

    template <typename Delegate>
    void setDelegate(Delegate* delegate) {
        delegate_.set(delegate);
    }
    void clearDelegate() { delegate_.clear(); }

    // The copy button at rest: no icon, grey image, the theme's tints.
    void resetSaveButton();

    void prepareForReuse() override;

private:
    void buttonSelected(VQButton* button);
    void layoutSnippet();

    VQImageView* imageView_;
    AccentTeritaryButton* typeButton_;
    VQIconButton* saveButton_;
    QPlainTextEdit* textView_;
    WeakDelegate<CodeSnippetCellDelegate> delegate_;
};

}  // namespace plimo::app
