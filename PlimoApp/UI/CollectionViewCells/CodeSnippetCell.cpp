/*
 * Builds the code row from four child widgets, places them by hand in the view's layout callback
 * and forwards both buttons' clicks to one delegate call. The look of the copy button at rest is
 * kept in resetSaveButton(), which the constructor and prepareForReuse() share, so a new cell and
 * a recycled one start alike. The code text, logo and language title are left to the owner.
 */
#include "PlimoApp/UI/CollectionViewCells/CodeSnippetCell.hpp"

#include <algorithm>
#include <memory>

#include "PlimoApp/PUIKit/AccentTeritaryButton.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"

namespace plimo::app {

CodeSnippetCell::CodeSnippetCell(QObject* parent)
    : CollectionWidgetCell(parent),
      imageView_(new VQImageView(cellView())),
      typeButton_(new AccentTeritaryButton(cellView())),
      saveButton_(new VQIconButton(cellView())),
      textView_(new QPlainTextEdit(cellView())) {
    textView_->setObjectName(QStringLiteral("codeSnippetText"));
    textView_->setReadOnly(true);
    // Follows setReadOnly(), which sets the interaction flags itself and would overwrite these.
    textView_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    textView_->setFrameShape(QFrame::NoFrame);
    textView_->setFont(style::codeFont());
    // A document has a margin of its own by default, which would push the code in past the side
    // inset.
    textView_->document()->setDocumentMargin(0);
    QPalette palette = textView_->palette();
    // Lets whatever lies behind the text view show through.
    palette.setColor(QPalette::Base, Qt::transparent);
    textView_->setPalette(palette);
    typeButton_->setObjectName(QStringLiteral("codeLanguageButton"));
    typeButton_->applyAccentThemeStyle(ThemeStyle::plain);
    saveButton_->setObjectName(QStringLiteral("codeCopyButton"));
    // The check that confirms a copy fits the button, which is smaller than an
    // icon's usual 24 points.
    saveButton_->setIconSize(QSizeF(kCopySide - 6, kCopySide - 6));
    connect(typeButton_, &QAbstractButton::clicked, this, [this] { buttonSelected(typeButton_); });
    connect(saveButton_, &QAbstractButton::clicked, this, [this] { buttonSelected(saveButton_); });
    cellView()->layout = [this] { layoutSnippet(); };
    resetSaveButton();
}

CodeSnippetCell::~CodeSnippetCell() = default;

void CodeSnippetCell::registerIn(CellDelegate& delegate) { delegate.registerClass<CodeSnippetCell>(kReuseIdentifier); }

void CodeSnippetCell::layoutSnippet() {
    const QRect all = cellView()->rect();
    imageView_->setGeometry(kSideInset, (kBarHeight - kLogoSide) / 2, kLogoSide, kLogoSide);
    const int typeLeft = kSideInset + kLogoSide + 6;
    // The language button takes its preferred width up to what the copy button leaves. At a width
    // of 300 it starts at 34 and gets at most 300 - 34 - 20 - 12 - 6 = 228, ending at 262, 6 short
    // of the copy button at 268.
    const int typeWidth =
        std::min(typeButton_->sizeHint().width(), std::max(0, all.width() - typeLeft - kCopySide - kSideInset - 6));
    typeButton_->setGeometry(typeLeft, 0, typeWidth, kBarHeight);
    saveButton_->setGeometry(all.width() - kSideInset - kCopySide, (kBarHeight - kCopySide) / 2, kCopySide, kCopySide);
    // The text starts at 28, below the bar and a gap of 4, and takes the remaining height; the
    // limits at 0 keep a small cell from giving a negative size.
    textView_->setGeometry(kSideInset, kBarHeight + 4, std::max(0, all.width() - 2 * kSideInset),
                           std::max(0, all.height() - kBarHeight - 4));
}

void CodeSnippetCell::resetSaveButton() {
    // At rest the button shows its clipboard picture (the inspector takes it away
    // while the check confirms a copy).
    saveButton_->setIcon(QStringLiteral("clipboard"), QSize(kCopySide - 6, kCopySide - 6));
    // This overload sets the icon type, not the picture: it takes off a check left by an earlier
    // copy.
    saveButton_->setIcon(VQIconType::none, false);
    saveButton_->setImageTint(QColor::fromRgbF(0.6f, 0.6f, 0.6f, 1));
    // Read from the theme that is current at this call; the tints stay as they are until the next
    // reset.
    const QColor tint = ThemeManager::shared().current()->buttonStyle(ThemeStyle::plain, ThemeState::hover).tint;
    saveButton_->setImageHoverTint(tint);
    saveButton_->setTintColor(tint);
    saveButton_->setHighlightTintColor(tint);
}

void CodeSnippetCell::buttonSelected(VQButton* button) {
    if (CodeSnippetCellDelegate* delegate = delegate_.get(); delegate != nullptr && button != nullptr) {
        delegate->codeSnippetCell(*this, *button);
    }
}

void CodeSnippetCell::prepareForReuse() {
    CollectionWidgetCell::prepareForReuse();
    // A hover belongs to the cell's former place and must not light the button in the new one.
    saveButton_->setHovered(false);
    resetSaveButton();
}

}  // namespace plimo::app
