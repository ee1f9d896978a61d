// The preferences: a modal panel with three tabs, General, Screenshots and
// Advanced, that swap one pane at a time into the content area. A switch fades the
// area out over 0.1 s, swaps the panes at the turn and fades it back in while the
// height follows the new pane over 0.2 s. Choosing the tab already shown only
// re-applies the highlight. The close button, Escape and a click beside the panel
// close it.
// Panes are made on first use and live as long as the panel. When the shown pane
// needs another height (a line appears, such as the answer of "Check Now"), the
// height follows it over 0.2 s, so nothing is drawn over the rows. GUI thread only.
#pragma once

#include <QPointer>
#include <array>
#include <optional>

#include "PlimoApp/PUIKit/ModalsAndMenus/ModalContentController.hpp"
#include "PlimoApp/UI/Panels/AdvancedPrefsController.hpp"
#include "PlimoApp/UI/Panels/GeneralPrefsController.hpp"
#include "PlimoApp/UI/Panels/ScreenshotPrefsController.hpp"

class QGraphicsOpacityEffect;
class QLabel;

namespace plimo::app {

class VQButton;
class VQIconButton;
class VQImageView;

class PreferencesController : public ModalContentController {
    Q_OBJECT
    Q_PROPERTY(double contentHeight READ contentHeight WRITE setContentHeight)

public:
    enum class Pane { general, screenshots, advanced };

    static constexpr int kWidth = 480;
    static constexpr int kTabBarHeight = 76;
    static constexpr double kFadeDuration = 0.1;
    static constexpr double kHeightDuration = 0.2;
    static inline const QString kAlphaKey = QStringLiteral("Alpha");
    static inline const QString kHeightKey = QStringLiteral("Height");

    // The panel, opening on `goToView` (General when none).
    static PreferencesController* instantiate(std::optional<Pane> goToView = std::nullopt);

    void tabSelected(VQButton* sender);
    void closeModal();
    void modalBackgroundClicked(QMouseEvent& event) override;

    GeneralPrefsController* generalVC();
    ScreenshotPrefsController* screenshotsVC();
    AdvancedPrefsController* advancedVC();
    PreferencesChildController* currentController() const { return currentController_; }
    // The pane whose view is in the content area now (it trails currentController()
    // during a fade).
    PreferencesChildController* shownController() const { return shownController_; }

    VQButton* generalButton() const { return tabs_[0].button; }
    VQButton* screenshotsButton() const { return tabs_[1].button; }
    VQButton* advancedButton() const { return tabs_[2].button; }
    VQIconButton* closeButton() const { return closeButton_; }
    QWidget* contentContainer() const { return contentContainer_; }
    // The colour a tab's label shows now.
    QColor tabColor(const VQButton* button) const;
    double contentOpacity() const;

    double contentHeight() const { return contentHeight_; }
    void setContentHeight(double height);

    QSize sizeHint() const override;

protected:
    void viewDidLoad() override;
    void viewDidAppear() override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Tab {
        QWidget* container = nullptr;
        VQButton* button = nullptr;
        VQImageView* icon = nullptr;
        QLabel* label = nullptr;
    };

    explicit PreferencesController(std::optional<Pane> goToView);

    void showPane(PreferencesChildController* pane, bool animated);
    void swap();
    void highlightTab(VQButton* button);
    void updateContentHeight(bool animated);
    template <typename T>
    T* childController(QPointer<T>& slot);
    int paneHeight() const;

    const std::optional<Pane> goToView_;
    std::array<Tab, 3> tabs_;
    VQIconButton* closeButton_ = nullptr;
    QWidget* contentContainer_ = nullptr;
    QGraphicsOpacityEffect* contentFade_ = nullptr;
    QPointer<GeneralPrefsController> generalVC_;
    QPointer<ScreenshotPrefsController> screenshotsVC_;
    QPointer<AdvancedPrefsController> advancedVC_;
    QPointer<PreferencesChildController> currentController_;
    QPointer<PreferencesChildController> shownController_;
    double contentHeight_ = 0;
};

}  // namespace plimo::app
