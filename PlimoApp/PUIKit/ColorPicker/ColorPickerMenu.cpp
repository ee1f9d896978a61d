/*
 * Two menu contents that take turns hosting one shared picker widget. Each reparents the picker
 * into its own container and becomes its delegate, then passes live changes and the Done colour on
 * to its own delegate. Since the picker can leave for another host at any moment, code here checks
 * its parent before placing, focusing or releasing it. Both hosts derive their height from the
 * picker's size hint, so a change of its channels runs the layout again and announces a new size.
 */
#include "PlimoApp/PUIKit/ColorPicker/ColorPickerMenu.hpp"

#include <QChildEvent>
#include <QKeyEvent>
#include <QTimer>

#include "PlimoApp/PUIKit/KeyCommand.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQBorderView.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"

namespace plimo::app {

namespace {

// Moves the shared picker into `container` (out of any other host) and makes
// `delegate` its delegate.
VQColorPicker* installPicker(QWidget* container, VQColorPickerDelegate* delegate) {
    VQColorPicker* picker = VQColorPicker::shared();
    picker->setParent(container);
    picker->setDelegate(delegate);
    picker->move(0, 0);
    picker->resize(container->width(), picker->sizeHint().height());
    // Reparenting a widget hides it, so it has to be shown again each time it changes host.
    picker->show();
    return picker;
}

// Gives the shared picker back when `container` still holds it, so that it
// outlives its host.
void releasePicker(QWidget* container, VQColorPickerDelegate* delegate) {
    // sharedIfMade() keeps a teardown from creating a picker just to release it.
    VQColorPicker* picker = VQColorPicker::sharedIfMade();
    if (!picker) {
        return;
    }
    // Parent and delegate are tested separately, because a new host may already have replaced
    // either one and must keep it. Unparenting matters: a container deletes its remaining children
    // when it is destroyed, and the shared picker would go with it.
    if (picker->parentWidget() == container) {
        picker->hide();
        picker->setParent(nullptr);
    }
    if (picker->delegate() == delegate) {
        picker->setDelegate(nullptr);
    }
}

// Goes through shared(), so asking either host for its size already needs the picker, even before
// that host has taken it.
int pickerHeight() { return VQColorPicker::shared()->sizeHint().height(); }

}  // namespace

// Builds the footer and button but leaves the picker where it is; willMoveToMenu() takes it, so
// making a menu does not empty a host still on screen. Done refuses focus, so clicking it does not
// move the keyboard focus.
ColorPickerMenu::ColorPickerMenu(std::optional<QColor> color, std::function<void(const QColor&)> completionHandler,
                                 QWidget* parent)
    : Controller(parent),
      completionHandler_(std::move(completionHandler)),
      contentView_(new QWidget(this)),
      footer_(new VQBorderView(this)),
      doneButton_(new VQButton(footer_)),
      color_(std::move(color)) {
    setFixedWidth(kWidth);
    setFocusPolicy(Qt::StrongFocus);
    doneButton_->setBorderWidth(1);
    doneButton_->setUseLayer(true);
    doneButton_->apply(PMButtonStyle::primary);
    doneButton_->setTitle(QStringLiteral("Done"));
    doneButton_->setFocusPolicy(Qt::NoFocus);
    connect(doneButton_, &QAbstractButton::clicked, this, [this] { doneSelected(); });
    footer_->setBackgroundColor(style::lightFillColor());
    footer_->setTopBorder(true);
    footer_->setBorderColor(style::lineColor());
    footer_->setBorderWidth(1);
}

// Runs before the base destructor deletes the children, so contentView_ is still alive and can
// give the picker up.
ColorPickerMenu::~ColorPickerMenu() { releasePicker(contentView_, this); }

void ColorPickerMenu::willMoveToMenu(MenuController*) {
    // Sized before the picker goes in, because installPicker() copies the container's width: 220 -
    // 16 = 204. The picker then has its final width before layoutParts() runs.
    contentView_->resize(kWidth - 16, pickerHeight());
    VQColorPicker* picker = installPicker(contentView_, this);
    // With no colour given, the picker keeps the colour and type it had from its last use.
    if (color_) {
        picker->setColor(*color_);
        const QColor rgb = color_->toRgb();
        // Compared as whole channel values: (128, 128, 128) opens as grayscale, (128, 128, 129) as
        // RGB.
        const bool grey = rgb.red() == rgb.green() && rgb.green() == rgb.blue();
        picker->setPickerType(grey ? VQColorPicker::PickerType::grayscale : VQColorPicker::PickerType::rgb);
    }
    layoutParts();
    updateGeometry();
}

void ColorPickerMenu::doneSelected() {
    // Copied before the callbacks run, so the delegate and the completion get the same colour even
    // if the first one changes the picker.
    const QColor color = VQColorPicker::shared()->color();
    if (delegate_) {
        delegate_->colorPickerMenuDidSelect(this, color);
    }
    if (completionHandler_) {
        completionHandler_(color);
    }
}

void ColorPickerMenu::cancelOperation() {
    if (MenuController* menu = parentMenuController()) {
        menu->dismiss(true);
    }
}

void ColorPickerMenu::keyPressEvent(QKeyEvent* event) {
    // Escape ends here and is not passed to the base class; other keys are.
    if (keyCommand(*event) == KeyCommand::escape) {
        cancelOperation();
        return;
    }
    Controller::keyPressEvent(event);
}

void ColorPickerMenu::colorPickerDidReloadChannels(VQColorPicker*) {
    // The rows changed the picker's height; the card follows.
    layoutParts();
    updateGeometry();
}

void ColorPickerMenu::colorPickerDidChange(VQColorPicker*, const QColor& color) {
    if (delegate_) {
        delegate_->colorPickerMenuDidChange(this, color);
    }
}

// Has to agree with layoutParts(): a picker 180 high gives 180 + 4 + 40 = 224.
QSize ColorPickerMenu::sizeHint() const { return QSize(kWidth, pickerHeight() + 4 + kFooterHeight); }

void ColorPickerMenu::resizeEvent(QResizeEvent* event) {
    Controller::resizeEvent(event);
    layoutParts();
}

void ColorPickerMenu::layoutParts() {
    const int picker = pickerHeight();
    contentView_->setGeometry(8, 0, width() - 16, picker + 4);
    // When another host has the picker, this menu still lays out its own parts but must not move
    // the picker inside the other container.
    if (VQColorPicker::shared()->parentWidget() == contentView_) {
        VQColorPicker::shared()->setGeometry(0, 0, contentView_->width(), picker);
    }
    footer_->setGeometry(0, picker + 4, width(), kFooterHeight);
    // In the footer's coordinates, since the button is its child: 8 above, 24 high and 8 below
    // fill the footer's 40.
    doneButton_->setGeometry(8, 8, width() - 16, 24);
}

VQColorPickerPopup::VQColorPickerPopup(QWidget* parent)
    : Controller(parent),
      cancelButton_(new VQIconButton(this)),
      colorPickerContainer_(new QWidget(this)),
      doneButton_(new VQButton(this)) {
    setFixedWidth(ColorPickerMenu::kWidth);
    cancelButton_->setTintColor(style::mediumTextColor());
    cancelButton_->setFocusPolicy(Qt::NoFocus);
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelSelected(); });
    doneButton_->apply(PMButtonStyle::primary);
    doneButton_->setTitle(QStringLiteral("Done"));
    doneButton_->setFocusPolicy(Qt::NoFocus);
    connect(doneButton_, &QAbstractButton::clicked, this, [this] { doneSelected(); });
    // Lets eventFilter() see the picker leave the container, which is how the popup learns that
    // another host took it.
    colorPickerContainer_->installEventFilter(this);
}

VQColorPickerPopup::~VQColorPickerPopup() {
    // The filter goes first, so that the popup's own release of the picker is not taken for
    // another host's and queues no closeIfEmptied(). viewDidDisappear() keeps the same order;
    // removing the filter twice does no harm.
    colorPickerContainer_->removeEventFilter(this);
    releasePicker(colorPickerContainer_, this);
}

void VQColorPickerPopup::viewDidLoad() {
    cancelButton_->setIcon(VQIconType::close, false);
    // The container needs its width before installPicker() reads it.
    colorPickerContainer_->resize(ColorPickerMenu::kWidth - 16, pickerHeight());
    installPicker(colorPickerContainer_, this);
    layoutParts();
    updateGeometry();
}

void VQColorPickerPopup::viewDidAppear() {
    // Focus is moved only while the picker is still here, so a late appearance does not pull it
    // into another host.
    if (VQColorPicker::shared()->parentWidget() == colorPickerContainer_) {
        VQColorPicker::shared()->setFocus(Qt::OtherFocusReason);
    }
}

void VQColorPickerPopup::viewDidDisappear() {
    colorPickerContainer_->removeEventFilter(this);
    releasePicker(colorPickerContainer_, this);
}

void VQColorPickerPopup::dismissController() {
    if (MenuController* menu = parentMenuController()) {
        menu->dismiss(true);
    }
    // Read after the menu was told to close, so doneSelected() has to set the flag before calling
    // this. The close button leaves it false and the delegate hears a cancel.
    if (!didSelectDone_ && delegate_) {
        delegate_->colorPickerPopupDidCancel(this);
    }
}

void VQColorPickerPopup::doneSelected() {
    // Set first, or dismissController() would report a cancel ahead of the selection.
    didSelectDone_ = true;
    dismissController();
    if (delegate_) {
        // The colour is read after the dismissal. That works because releasePicker() unparents the
        // shared picker instead of deleting it.
        delegate_->colorPickerPopupDidSelect(this, VQColorPicker::shared()->color());
    }
}

bool VQColorPickerPopup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == colorPickerContainer_ && event->type() == QEvent::ChildRemoved) {
        // Checked once the move is over (the picker leaves before its new host has it).
        QTimer::singleShot(0, this, [this] { closeIfEmptied(); });
    }
    return Controller::eventFilter(watched, event);
}

void VQColorPickerPopup::closeIfEmptied() {
    // The picker may have been put back by the time the queued check runs; the popup then stays
    // open.
    if (VQColorPicker* picker = VQColorPicker::sharedIfMade();
        picker && picker->parentWidget() == colorPickerContainer_) {
        return;
    }
    // Around dismissController(): losing the picker is no cancel of the user's.
    if (MenuController* menu = parentMenuController()) {
        menu->dismiss(true);
    }
}

void VQColorPickerPopup::colorPickerDidReloadChannels(VQColorPicker*) {
    layoutParts();
    updateGeometry();
}

void VQColorPickerPopup::colorPickerDidChange(VQColorPicker*, const QColor& color) {
    if (delegate_) {
        delegate_->colorPickerPopupDidChange(this, color);
    }
}

QSize VQColorPickerPopup::sizeHint() const {
    // A 32 strip for the close button, the picker, then 40 for Done: a picker 180 high gives 252,
    // which is what layoutParts() fills (32 + 180 + 8 + 24 + 8).
    return QSize(ColorPickerMenu::kWidth, 32 + pickerHeight() + ColorPickerMenu::kFooterHeight);
}

void VQColorPickerPopup::resizeEvent(QResizeEvent* event) {
    Controller::resizeEvent(event);
    layoutParts();
}

void VQColorPickerPopup::layoutParts() {
    cancelButton_->setGeometry(width() - 32, 4, 24, 24);
    colorPickerContainer_->setGeometry(8, 32, width() - 16, pickerHeight());
    if (VQColorPicker::shared()->parentWidget() == colorPickerContainer_) {
        VQColorPicker::shared()->setGeometry(0, 0, colorPickerContainer_->width(), pickerHeight());
    }
    // Unlike the menu's, this button is a child of the popup itself, so its offset counts from the
    // popup's top.
    doneButton_->setGeometry(8, 32 + pickerHeight() + 8, width() - 16, 24);
}

}  // namespace plimo::app
