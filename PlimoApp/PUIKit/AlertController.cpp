/*
 * Builds the alert's widgets, collects its actions and turns clicks and keys into choices. Both
 * constructors run build(); addAction() then appends a button with its action, and the first
 * showing calls layoutActions(), which fills the button row and picks the first highlight, so
 * actions have to be added before the alert is shown. Mouse and keyboard share one highlight,
 * activeActionIndex_. A click or Return ends in choose(), which closes through dismissAlert()
 * where due and then runs the handler.
 */
#include "PlimoApp/PUIKit/AlertController.hpp"

#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoApp/Extensions/ColorConversion.hpp"
#include "PlimoApp/Extensions/ImageConversion.hpp"
#include "PlimoApp/Extensions/StyledTextConversion.hpp"
#include "PlimoApp/NoTitleWindow.hpp"
#include "PlimoApp/PUIKit/ImageSizing.hpp"
#include "PlimoApp/PUIKit/KeyCommand.hpp"
#include "PlimoApp/PUIKit/LabelStyle.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalController.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"

namespace plimo::app {
namespace {

// Used as a minimum, so the panel may become wider than this.
constexpr int kAlertPanelWidth = 400;
// Leaves (50 - 26) / 2 = 12 above and below each button.
constexpr int kAlertRowHeight = 50;

// The row of action buttons: 8 from its left edge to the first, 8 between buttons,
// 12 from the last to its right edge, each 26 high and centred vertically. Its
// width is exactly what the buttons take.
class AlertActionRow : public QWidget {
public:
    explicit AlertActionRow(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

    // Places the buttons at once as well as announcing the new size hint, because a row whose size
    // happens not to change gets no resize event.
    void setButtons(std::vector<VQButton*> buttons) {
        buttons_ = std::move(buttons);
        updateGeometry();
        placeButtons();
    }

    // Without buttons the row asks for no space at all. Two buttons 60 and 80 wide give 8 + 12 +
    // 60 + (80 + 8) = 168.
    QSize sizeHint() const override {
        if (buttons_.empty()) {
            return {0, 0};
        }
        int width = AlertController::kButtonLeftInset + AlertController::kButtonRightInset;
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            width += buttons_[i]->sizeHint().width() + (i > 0 ? AlertController::kButtonSpacing : 0);
        }
        return {width, kAlertRowHeight};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* /*event*/) override { placeButtons(); }

private:
    // Has to use the same insets and widths as sizeHint(). Buttons 60 and 80 wide land at x = 8
    // and x = 8 + 60 + 8 = 76; the second ends at 156, which leaves the right inset of 12 within
    // the hinted 168.
    void placeButtons() {
        int x = AlertController::kButtonLeftInset;
        const int y = (height() - AlertController::kButtonHeight) / 2;
        for (VQButton* button : buttons_) {
            const int width = button->sizeHint().width();
            button->setGeometry(x, y, width, AlertController::kButtonHeight);
            x += width + AlertController::kButtonSpacing;
        }
    }

    // Not owned here: addAction() makes the buttons as children of the row, and Qt deletes them
    // with it.
    std::vector<VQButton*> buttons_;
};

// Mouse events pass through the label to the widget behind it, so a press on the text counts like
// a press next to it.
QLabel* makeAlertLabel(QWidget* parent, int pixelSize, bool bold, const QColor& color) {
    auto* label = new QLabel(parent);
    styleText(*label, pixelSize, bold, color);
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

// Leaves the title and message empty for the caller to fill through titleLabel() and
// messageLabel(), and adds no action.
AlertController::AlertController(QWidget* parent) : ModalContentController(parent) {
    build();
    optionContainer_->hide();
}

AlertController::AlertController(const QString& title, const StyledText& message, const std::optional<QString>& option,
                                 const std::optional<QString>& cancelTitle, QWidget* parent)
    : ModalContentController(parent) {
    build();
    titleLabel_->setText(title);
    // Keeps a title that contains markup characters as typed; QLabel's automatic detection could
    // take it for rich text.
    titleLabel_->setTextFormat(Qt::PlainText);
    messageLabel_->setTextFormat(Qt::RichText);
    // A QLabel takes a string rather than a document, so the styled message travels as HTML.
    messageLabel_->setText(toTextDocument(message)->toHtml());
    if (option) {
        optionLabel_->setText(*option);
    } else {
        optionContainer_->hide();
    }
    // Added before any action of the caller, so it stands leftmost and has index 0, the index
    // layoutActions() falls back to.
    if (cancelTitle) {
        addAction(*cancelTitle, AlertAction::Style::cancel);
    }
}

AlertController::~AlertController() = default;

// Must run before anything touches the widget pointers, which are null until then. The panel
// stacks the header, the option row and the action row; each widget gets a parent here, so Qt's
// object tree owns it and the members are plain pointers.
void AlertController::build() {
    // The alert itself takes the keyboard focus, while its buttons refuse it, so that a click on a
    // button doesn't draw the keys away from keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    panel_ = new VQView(this);
    panel_->setMinimumWidth(kAlertPanelWidth);
    outer->addWidget(panel_);

    auto* column = new QVBoxLayout(panel_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new QWidget(panel_);
    auto* headerLayout = new QHBoxLayout(header_);
    headerLayout->setContentsMargins(16, 16, 16, 12);
    headerLayout->setSpacing(12);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(6);
    titleLabel_ = makeAlertLabel(header_, 15, true, greyColor(0.16));
    messageLabel_ = makeAlertLabel(header_, 13, false, greyColor(0.6));
    texts->addWidget(titleLabel_);
    texts->addWidget(messageLabel_);
    // The texts take all the width that is left; setImage() later inserts the picture before them,
    // at index 0 of this layout.
    headerLayout->addLayout(texts, 1);
    column->addWidget(header_);

    optionContainer_ = new QWidget(panel_);
    auto* optionLayout = new QHBoxLayout(optionContainer_);
    optionLayout->setContentsMargins(16, 0, 16, 4);
    optionLayout->setSpacing(6);
    optionButton_ = new VQIconButton(optionContainer_);
    optionButton_->setFixedSize(16, 16);
    optionButton_->setIconSize(QSizeF(10, 10));
    optionButton_->setBorderWidth(1);
    optionButton_->setBorderColor(greyColor(0.8));
    optionButton_->setCornerRadius(2);
    optionButton_->setUseLayer(true);
    optionButton_->setTintColor(greyColor(0.16));
    optionButton_->setFocusPolicy(Qt::NoFocus);
    connect(optionButton_, &VQButton::clicked, this, &AlertController::optionToggleSelected);
    optionLabel_ = makeAlertLabel(optionContainer_, 12, false, greyColor(0.6));
    optionLayout->addWidget(optionButton_);
    optionLayout->addWidget(optionLabel_, 1);
    column->addWidget(optionContainer_);

    actionContainer_ = new AlertActionRow(panel_);
    // Right alignment keeps the row at its hinted width. Stretched over the panel, it would show
    // the buttons at the left, since they are placed from its left edge.
    column->addWidget(actionContainer_, 0, Qt::AlignRight);
}

// The returned reference stays good while further actions are added: each action is its own heap
// object, and only the pointers move when the vector grows. The handler may be empty.
AlertAction& AlertController::addAction(const QString& title, AlertAction::Style style, AlertAction::Handler handler) {
    auto* button = new VQButton(actionContainer_);
    button->setBorderWidth(1);
    button->setUseLayer(true);
    button->apply(PMButtonStyle::primary);
    button->setFont(systemFont(13));
    button->setTitle(title);
    button->disableTracking();
    button->setTitlePadding(8);
    button->setStayHighlighted(true);
    button->setBackgroundColor(greyColor(0.95));
    // The hover colours double as the highlight, which setActiveActionIndex() switches with
    // setHovered() for mouse and keyboard alike.
    button->setBackgroundHoverColor(ThemeManager::shared().current()->primaryColor());
    button->setTitleColor(greyColor(0.16));
    button->setTitleDisableColor(greyColor(0.6));
    button->setTitleHoverColor(QColor(Qt::white));
    button->setFocusPolicy(Qt::NoFocus);
    button->setMouseTracking(true);
    // Lets eventFilter() see the pointer enter the button.
    button->installEventFilter(this);
    // Hands over the button, not the action, which is only created below; actionClicked() finds
    // the action by its button.
    connect(button, &VQButton::clicked, this, [this, button] { actionClicked(button); });
    if (style == AlertAction::Style::cancel) {
        canCancel_ = true;
    }
    actions_.push_back(std::make_unique<AlertAction>(title, style, std::move(handler), button));
    return *actions_.back();
}

// With no actions it returns before setting actionsLaidOut_, so the next showing tries again. For
// the first highlight the last primary action wins, then a cancel action that stands alone, then
// index 0 if there is any cancel action. So cancel + primary highlights 1, cancel + default
// highlights 0, and two default actions leave it at -1.
void AlertController::layoutActions() {
    if (actions_.empty()) {
        return;
    }
    std::vector<VQButton*> buttons;
    bool hasCancel = false;
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        AlertAction& action = *actions_[i];
        // The colour is applied only here, so it has to be set before the first showing.
        if (defaultButtonColor_) {
            action.button->setBackgroundColor(defaultButtonColor_);
        }
        buttons.push_back(action.button);
        hasCancel = hasCancel || action.style == AlertAction::Style::cancel;
        if (action.style == AlertAction::Style::primary ||
            (action.style == AlertAction::Style::cancel && actions_.size() == 1)) {
            setActiveActionIndex(static_cast<int>(i));
        }
    }
    if (activeActionIndex_ == -1 && hasCancel) {
        setActiveActionIndex(0);
    }
    // The cast holds because build() makes actionContainer_ an AlertActionRow.
    static_cast<AlertActionRow*>(actionContainer_)->setButtons(std::move(buttons));
    actionsLaidOut_ = true;
}

// The old button is cleared before the new one is lit, so passing the current index again leaves
// that button highlighted; in the reverse order it would go dark. Both indexes are checked, as
// either may name no action.
void AlertController::setActiveActionIndex(int index) {
    const auto names = [this](int i) { return i >= 0 && i < static_cast<int>(actions_.size()); };
    if (names(activeActionIndex_)) {
        actions_[activeActionIndex_]->button->setHovered(false);
    }
    activeActionIndex_ = index;
    if (names(index)) {
        actions_[index]->button->setHovered(true);
    }
}

// setOptionSelected() stores only the flag. The icon follows here: without animation just before
// the alert is shown, animated when the user toggles it.
void AlertController::showOptionIcon(bool animated) {
    optionButton_->setIcon(optionSelected_ ? VQIconType::checkmark : VQIconType::none, animated);
}

void AlertController::optionToggleSelected() {
    optionSelected_ = !optionSelected_;
    showOptionIcon(true);
}

void AlertController::present(QWidget* host) {
    if (!actionsLaidOut_) {
        layoutActions();
    }
    showOptionIcon(false);
    auto modal = std::make_unique<ModalController>();
    modal->present(this, host);
    // A modal that took the alert as its content must outlive this call, so the unique_ptr lets go
    // of it. Otherwise the modal is deleted on return.
    if (modal->contentController() == this) {
        modal.release();  // the host holds it now
        setFocus(Qt::OtherFocusReason);
    }
}

std::unique_ptr<NoTitleWindow> AlertController::makeOwnWindow(QWidget* centeredOn) {
    if (!actionsLaidOut_) {
        layoutActions();
    }
    showOptionIcon(false);
    auto window = std::make_unique<NoTitleWindow>();
    panel_->setCornerRadius(4);
    panel_->setBackgroundColor(Qt::white);
    panel_->setClipSubviews(false);
    // A press on the panel's background moves the window.
    panel_->setAllowWindowDrag(true);
    window->setContent(this);
    // The content has to be in the window by now, since the size found here is the one centred
    // below.
    window->adjustSize();
    QRect frame(QPoint(), window->size());
    if (centeredOn) {
        frame.moveCenter(centeredOn->frameGeometry().center());
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        frame.moveCenter(screen->availableGeometry().center());
    }
    window->move(frame.topLeft());
    return window;
}

// Blocks the caller in a nested event loop while the interface goes on handling events.
// dismissAlert() is what ends that loop, so with autoDismiss_ off a handler has to call it itself.
std::unique_ptr<NoTitleWindow> AlertController::runModal(QWidget* centeredOn) {
    std::unique_ptr<NoTitleWindow> window = makeOwnWindow(centeredOn);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    window->raise();
    window->activateWindow();
    setFocus(Qt::OtherFocusReason);

    QEventLoop loop;
    // Set only while the loop runs, as it points to a local object. quit() merely asks the loop to
    // end, so a handler that choose() calls after dismissAlert() still finishes before exec()
    // returns.
    modalLoop_ = &loop;
    loop.exec();
    modalLoop_ = nullptr;
    // Hidden but not destroyed, so the caller can still read results such as optionSelected() from
    // the alert while it keeps the window.
    window->hide();
    return window;
}

// A modal takes precedence over the loop. With neither, as when the caller shows the window from
// makeOwnWindow() itself, nothing happens.
void AlertController::dismissAlert() {
    if (ModalController* modal = parentModalController()) {
        modal->dismiss();
    } else if (modalLoop_) {
        modalLoop_->quit();
    }
}

// Null when there is no cancel action, which Escape can meet when only dismissOnClickOutside_
// allows it.
AlertAction* AlertController::firstCancelAction() const {
    const auto found = std::find_if(actions_.begin(), actions_.end(), [](const std::unique_ptr<AlertAction>& a) {
        return a->style == AlertAction::Style::cancel;
    });
    return found == actions_.end() ? nullptr : found->get();
}

// The alert must survive dismissAlert(), because the action and the option's state are read after
// it. With autoDismiss_ off, an action that isn't a cancel leaves the alert open and its handler
// decides what follows.
void AlertController::choose(AlertAction& action) {
    if (action.style == AlertAction::Style::cancel || autoDismiss_) {
        dismissAlert();
    }
    if (action.handler) {
        action.handler(action, optionSelected_);
    }
}

void AlertController::actionClicked(VQButton* button) {
    actionSelected_ = true;
    const auto found = std::find_if(actions_.begin(), actions_.end(),
                                    [button](const std::unique_ptr<AlertAction>& a) { return a->button == button; });
    if (found != actions_.end()) {
        choose(**found);
    }
}

// With three actions Tab goes 0, 1, 2, 0, while Right stops at 2 and Left at 0. From -1, no
// highlight, Left does nothing, and Right and Tab both go to 0.
void AlertController::keyPressEvent(QKeyEvent* event) {
    const int count = static_cast<int>(actions_.size());
    switch (keyCommand(*event)) {
    case KeyCommand::left:
        if (activeActionIndex_ > 0) {
            setActiveActionIndex(activeActionIndex_ - 1);
        }
        break;
    case KeyCommand::right:
        if (activeActionIndex_ < count - 1) {
            setActiveActionIndex(activeActionIndex_ + 1);
        }
        break;
    // Doesn't go through choose(), since there may be no cancel action to choose; the alert then
    // closes without running a handler.
    case KeyCommand::escape:
        if (dismissOnClickOutside_ || canCancel_) {
            dismissAlert();
            if (AlertAction* cancel = firstCancelAction(); cancel && cancel->handler) {
                cancel->handler(*cancel, optionSelected_);
            }
        }
        break;
    case KeyCommand::returnKey:
        // Checked because the index may be -1 or any number a caller passed to
        // setActiveActionIndex().
        if (activeActionIndex_ >= 0 && activeActionIndex_ < count) {
            choose(*actions_[activeActionIndex_]);
        }
        break;
    case KeyCommand::tab:
        if (count > 0) {
            setActiveActionIndex(activeActionIndex_ < 0 || activeActionIndex_ >= count - 1 ? 0
                                                                                           : activeActionIndex_ + 1);
        }
        break;
    default: break;  // other keys are swallowed, as the panel's own
    }
    event->accept();
}

// Qt turns Tab into a focus change inside QWidget::event(), before keyPressEvent() would be
// called, so the key has to be caught at this level. Returning true marks it as handled.
bool AlertController::event(QEvent* event) {
    // Tab would otherwise move the focus away from the alert.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return ModalContentController::event(event);
}

// Entering a button moves the highlight to it; leaving is not handled here, so the highlight stays
// for the keyboard to go on from. The event is passed on to the base class in either case.
bool AlertController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter) {
        for (std::size_t i = 0; i < actions_.size(); ++i) {
            if (actions_[i]->button == watched) {
                setActiveActionIndex(static_cast<int>(i));
                break;
            }
        }
    }
    return ModalContentController::eventFilter(watched, event);
}

void AlertController::modalWillPresent() { setFocus(Qt::OtherFocusReason); }

// Unlike Escape, a click outside runs no handler, not even that of a cancel action.
void AlertController::modalBackgroundClicked(QMouseEvent& /*event*/) {
    if (dismissOnClickOutside_) {
        dismissAlert();
    }
}

// The slot is created with the first image and afterwards only hidden or shown again. A hidden
// widget takes no room in the layout, so the texts move back to the left edge.
void AlertController::setImage(std::optional<QImage> image) {
    image_ = std::move(image);
    if (!image_) {
        if (imageView_) {
            imageView_->hide();
        }
        return;
    }
    if (!imageView_) {
        imageView_ = new VQImageView(header_);
        imageView_->setBackgroundColor(greyColor(0.95));
        imageView_->setCornerRadius(2);
        imageView_->setClipsSubviews(true);
        imageView_->setFixedSize(kImageSide, kImageSide);
        static_cast<QHBoxLayout*>(header_->layout())->insertWidget(0, imageView_, 0, Qt::AlignTop);
    }
    imageView_->show();
    imageView_->setImage(*image_);
}

void AlertController::setImage(const std::shared_ptr<ImportItem>& item) {
    // Creates and shows the slot first: imageView_ may still be null before this, and the empty
    // slot stands in until the preview arrives. The item must not be null.
    setImage(QImage());
    if (const std::optional<ColorValue> color = item->color()) {
        imageView_->setBackgroundColor(toQColor(*color));
        return;
    }
    const QSizeF dimensions(item->dimensions.width, item->dimensions.height);
    item->loadPreview(kImageSide, [self = QPointer<AlertController>(this), dimensions](
                                      const std::shared_ptr<ImportItem>&, const std::optional<Image>& preview) {
        // The alert may be gone by the time the preview comes; the QPointer is null then. Without
        // a usable preview the empty slot stays.
        if (!self || !preview) {
            return;
        }
        const QImage picture = toQImage(*preview);
        if (picture.isNull()) {
            return;
        }
        // The item's own dimensions serve when fitSize() gives no size. The preview is stretched
        // to exactly this size, whatever its own proportions are.
        const QSizeF size = fitSize(dimensions, QSizeF(kImageSide, kImageSide)).value_or(dimensions);
        self->setImage(picture.scaled(size.toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    });
}

}  // namespace plimo::app
