/*
 * Runs a colour and name dialog around a colour picker that is shared, not owned. Presenting moves
 * the picker into the panel's container and makes the panel its delegate; dismissal or destruction
 * gives it back. In between, colour changes reach the name field's placeholder through the
 * delegate call and through the hex field's text signal. Creating passes the result to the
 * completion and then dismisses the modal, while cancelling only dismisses it.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/ColorPanel.hpp"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "PlimoCore/Colors/WaddaColor.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"
#include "PlimoApp/Extensions/ColorConversion.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalController.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"

namespace plimo::app {

namespace {

constexpr int kNameBoxHeight = 24;  // as the hex box
// A frameless line edit starts its text 2 points in: 4 more put it where the hex
// box's "#" starts.
constexpr int kNameFieldInset = 4;

}  // namespace

ColorPanel::ColorPanel(QWidget* parent)
    : ModalContentController(parent),
      nameBox_(new VQView(this)),
      nameField_(new QLineEdit(nameBox_)),
      pickerContainer_(new VQView(this)),
      createButton_(new VQButton(this)),
      cancelButton_(new VQButton(this)) {
    setObjectName(QStringLiteral("colorPanel"));
    nameField_->setObjectName(QStringLiteral("colorNameField"));
    // The name sits in a box drawn as the hex box above it, in its font, not in the
    // style's frame.
    nameBox_->setBackgroundColor(Qt::white);
    nameBox_->setBorderWidth(1);
    nameBox_->setBorderColor(style::darkFillColor());
    nameBox_->setCornerRadius(style::defaultCornerRadius);
    nameBox_->setUseLayer(true);
    nameBox_->setFixedHeight(kNameBoxHeight);
    nameField_->setFrame(false);
    nameField_->setFont(style::defaultFont());
    auto* nameLayout = new QHBoxLayout(nameBox_);
    nameLayout->setContentsMargins(kNameFieldInset, 1, kNameFieldInset, 1);
    nameLayout->addWidget(nameField_);
    createButton_->setTitle(QStringLiteral("Create"));
    createButton_->apply(PMButtonStyle::primary);
    cancelButton_->setTitle(QStringLiteral("Cancel"));
    cancelButton_->apply(PMButtonStyle::cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    // The container is as tall as the picker's rows of the shown type, so the panel
    // grows and shrinks with them.
    layout->addWidget(pickerContainer_);
    layout->addWidget(nameBox_);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(createButton_);
    layout->addLayout(buttons);
    // modalWillPresent() adds the picker to this layout, so it must exist before the panel is
    // first presented.
    auto* pickerLayout = new QVBoxLayout(pickerContainer_);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    connect(createButton_, &QAbstractButton::clicked, this, &ColorPanel::createSelected);
    connect(cancelButton_, &QAbstractButton::clicked, this, &ColorPanel::cancelSelected);
    connect(nameField_, &QLineEdit::returnPressed, this, &ColorPanel::createSelected);
}

// Qt deletes a widget's children with it, so a picker still inside the container would be
// destroyed along with the panel.
ColorPanel::~ColorPanel() { releasePicker(); }

void ColorPanel::releasePicker() {
    VQColorPicker* picker = VQColorPicker::sharedIfMade();
    if (picker != nullptr) {
        // Drops only the connections from the hex field to this panel, even when the picker has
        // already moved to another parent.
        disconnect(picker->hexField(), nullptr, this, nullptr);
    }
    // Another host may have taken the picker since; then its parent and visibility are left alone.
    // After a first release the parent no longer matches, so the destructor's second call changes
    // nothing here.
    if (picker != nullptr && picker->parentWidget() == pickerContainer_) {
        picker->hide();
        picker->setParent(nullptr);
        // A delegate set by someone else in the meantime is kept.
        if (picker->delegate() == this) {
            picker->setDelegate(nullptr);
        }
    }
}

void ColorPanel::modalDidDismiss() { releasePicker(); }

std::optional<QString> ColorPanel::enteredName(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    const std::string whole = toStdString(trimmed);
    // Cutting by graphemes rather than bytes or code points keeps an emoji built from several code
    // points whole at the limit.
    return toQString(prefixGraphemes(whole, static_cast<std::size_t>(Config::kMaxNameLength)));
}

void ColorPanel::modalWillPresent() {
    if (ModalController* modal = parentModalController()) {
        modal->setMaxWidthConstraint(kMaxWidth);
    }
    VQColorPicker* picker = VQColorPicker::shared();
    picker->setDelegate(this);
    picker->setParent(pickerContainer_);
    pickerContainer_->layout()->addWidget(picker);
    // Qt hides a widget when its parent changes, so the picker has to be shown again.
    picker->show();
    showSuggestedName(picker->color());
    // The picker applies a typed hex without telling its delegate; the field's text
    // follows every change of the colour, so the suggestion follows the field.
    disconnect(picker->hexField(), nullptr, this, nullptr);
    connect(picker->hexField(), &QLineEdit::textChanged, this, [this] {
        if (const VQColorPicker* shown = VQColorPicker::sharedIfMade()) {
            showSuggestedName(shown->color());
        }
    });
    // Qt needs both widgets in the same window for a tab order, so this comes after the picker has
    // been moved in.
    setTabOrder(nameField_, picker->hexField());
    // A name typed in an earlier presentation is not carried over, and the empty field lets the
    // suggested name show.
    nameField_->clear();
}

void ColorPanel::modalDidPresent() {
    if (window() != nullptr) {
        nameField_->setFocus();
    }
}

void ColorPanel::createSelected() {
    if (completion_) {
        const QColor color = VQColorPicker::shared()->color();
        // An empty field yields no name even while a suggestion is displayed, because the
        // placeholder is not part of text(). Without a completion the panel still closes.
        completion_(color, enteredName(nameField_->text()));
    }
    if (ModalController* modal = parentModalController()) {
        modal->dismiss();
    }
}

void ColorPanel::cancelSelected() {
    if (ModalController* modal = parentModalController()) {
        modal->dismiss();
    }
}

void ColorPanel::colorPickerDidChange(VQColorPicker*, const QColor& color) { showSuggestedName(color); }

void ColorPanel::showSuggestedName(const QColor& color) {
    // Only the placeholder changes, so a name the user has typed survives every change of colour.
    nameField_->setPlaceholderText(toQString(colorName(toColorValue(color))));
}

void ColorPanel::colorPickerDidEndDropper(VQColorPicker*) { setModalOpacity(1); }

void ColorPanel::colorPickerDropperFlagsChanged(VQColorPicker*) {
    // Asks the system for the keys held right now, as modifiers tracked from delivered events can
    // lag behind while the pointer is outside the application's windows.
    setModalOpacity((QApplication::queryKeyboardModifiers() & Qt::AltModifier) != 0 ? 0 : 1);
}

void ColorPanel::setModalOpacity(double opacity) {
    ModalController* modal = parentModalController();
    if (modal == nullptr) {
        return;
    }
    // An opacity effect already on the modal is reused. Otherwise a new one is installed, which
    // the modal then owns and which replaces any effect of another kind.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(modal->graphicsEffect());
    if (effect == nullptr) {
        effect = new QGraphicsOpacityEffect(modal);
        modal->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

}  // namespace plimo::app
