// The application's own alert: a title, a styled message, an optional picture, an
// optional checkbox ("option") and a row of action buttons, driven by mouse and
// keyboard. Shown inside a window by a ModalController (present), or on its own in
// a frameless window with a modal event loop (runModal).
//
// Keys: Left and Right move the highlighted action (no wrap), Tab moves it on (and
// wraps), Return chooses it, Escape cancels when a cancel action exists or a click
// outside may close the alert. A choice closes the alert first (a cancel action
// always; any other while autoDismiss is on) and then runs the handler, with the
// option's state at that moment. At most one button shows the highlight.
//
// GUI thread only.
#pragma once

#include <QImage>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

#include "PlimoCore/Utilities/StyledText.hpp"
#include "PlimoApp/PUIKit/AlertAction.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalContentController.hpp"

class QEventLoop;
class QLabel;

namespace plimo {
class ImportItem;
}

namespace plimo::app {

class NoTitleWindow;
class VQButton;
class VQIconButton;
class VQImageView;
class VQView;

class AlertController : public ModalContentController {
    Q_OBJECT

public:
    static constexpr int kButtonHeight = 26;
    static constexpr int kButtonLeftInset = 8;
    static constexpr int kButtonSpacing = 8;
    static constexpr int kButtonRightInset = 12;
    static constexpr int kImageSide = 60;

    // Without an option the option row is hidden; with a cancel title a handler-less
    // cancel action of that title is added first.
    AlertController(const QString& title, const StyledText& message, const std::optional<QString>& option = {},
                    const std::optional<QString>& cancelTitle = {}, QWidget* parent = nullptr);
    explicit AlertController(QWidget* parent = nullptr);
    ~AlertController() override;

    AlertAction& addAction(const QString& title, AlertAction::Style style, AlertAction::Handler handler = {});
    const std::vector<std::unique_ptr<AlertAction>>& actions() const { return actions_; }

    // Shows the alert over `host`'s window through a new ModalController; nothing
    // when `host` is in no visible window. A `delegate` hears of the presentation
    // and dismissal.
    template <typename Delegate>
    void present(QWidget* host, Delegate* delegate) {
        setDelegate(delegate);
        present(host);
    }
    void present(QWidget* host);
    // Runs the alert in its own frameless window, centred on `centeredOn` (or on the
    // screen), and returns when the alert closes. The window, which now holds the
    // alert, goes to the caller.
    std::unique_ptr<NoTitleWindow> runModal(QWidget* centeredOn = nullptr);
    // The frameless window runModal() shows, made and placed but not shown: a
    // white panel with corner radius 4, movable by its background.
    std::unique_ptr<NoTitleWindow> makeOwnWindow(QWidget* centeredOn = nullptr);

    bool optionSelected() const { return optionSelected_; }
    void setOptionSelected(bool selected) { optionSelected_ = selected; }
    bool canCancel() const { return canCancel_; }
    bool autoDismiss() const { return autoDismiss_; }
    void setAutoDismiss(bool autoDismiss) { autoDismiss_ = autoDismiss; }
    bool dismissOnClickOutside() const { return dismissOnClickOutside_; }
    void setDismissOnClickOutside(bool dismiss) { dismissOnClickOutside_ = dismiss; }
    std::optional<QColor> defaultButtonColor() const { return defaultButtonColor_; }
    void setDefaultButtonColor(std::optional<QColor> color) { defaultButtonColor_ = std::move(color); }
    bool actionSelected() const { return actionSelected_; }

    int activeActionIndex() const { return activeActionIndex_; }
    // Moves the highlight: the old button leaves its hover look, the new one takes
    // it. An index that names no action (such as −1) highlights nothing.
    void setActiveActionIndex(int index);

    // None removes the picture slot; an image (even an empty one) places the
    // 60 × 60 slot left of the title and shows it there.
    const std::optional<QImage>& image() const { return image_; }
    void setImage(std::optional<QImage> image);
    // Shows `item` as the picture: a colour as a swatch, anything else by its preview
    // (at its own size below 60 points, else fitted into 60 × 60).
    void setImage(const std::shared_ptr<ImportItem>& item);

    // Closes the alert the way it is shown: through its modal, or by ending its own
    // modal loop.
    void dismissAlert();
    // Flips the option and animates the checkbox.
    void optionToggleSelected();

    QLabel* titleLabel() const { return titleLabel_; }
    QLabel* messageLabel() const { return messageLabel_; }
    QWidget* optionContainer() const { return optionContainer_; }
    VQIconButton* optionButton() const { return optionButton_; }
    QWidget* actionContainer() const { return actionContainer_; }
    VQImageView* imageView() const { return imageView_; }
    VQView* panel() const { return panel_; }

    void modalWillPresent() override;
    void modalBackgroundClicked(QMouseEvent& event) override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void layoutActions();
    void actionClicked(VQButton* button);
    void choose(AlertAction& action);
    void showOptionIcon(bool animated);
    AlertAction* firstCancelAction() const;

    VQView* panel_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* messageLabel_ = nullptr;
    QWidget* optionContainer_ = nullptr;
    VQIconButton* optionButton_ = nullptr;
    QLabel* optionLabel_ = nullptr;
    QWidget* actionContainer_ = nullptr;
    QWidget* header_ = nullptr;
    VQImageView* imageView_ = nullptr;

    std::vector<std::unique_ptr<AlertAction>> actions_;
    std::optional<QImage> image_;
    bool optionSelected_ = false;
    bool canCancel_ = false;
    bool autoDismiss_ = true;
    bool dismissOnClickOutside_ = false;
    std::optional<QColor> defaultButtonColor_;
    int activeActionIndex_ = -1;
    bool actionSelected_ = false;
    bool actionsLaidOut_ = false;
    QEventLoop* modalLoop_ = nullptr;  // set while runModal() runs
};

}  // namespace plimo::app
