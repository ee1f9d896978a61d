/*
 * Shows one preference pane at a time under a row of tabs and fits the panel's height to it. A tab
 * click goes through tabSelected to showPane, which sets currentController_ at once and fades the
 * content out; at the turn swap brings in the pane, then the content fades in while the height
 * moves. Until that turn currentController_ is the pane chosen and shownController_ the one still
 * visible; swap makes them equal. Panes are made on first use and kept, so their state lasts
 * between visits.
 */
#include "PlimoApp/UI/Panels/PreferencesController.hpp"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <memory>

#include "PlimoApp/PUIKit/AnimateHelpers.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/BasicAnimation.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalController.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardScreenshots.hpp"
#include "PlimoApp/UI/Panels/AdvancedPrefsController.hpp"
#include "PlimoApp/UI/Panels/GeneralPrefsController.hpp"
#include "PlimoApp/UI/Panels/ScreenshotPrefsController.hpp"

namespace plimo::app {
namespace {

constexpr int kPrefsTabWidth = 84;
constexpr int kPrefsTabHeight = 60;

struct PrefsTabSpec {
    const char* title;
    const char* icon;
    const char* name;
};

// Paired with tabs_ by index in the constructor, so the order here is the order on screen, and
// tabs_ must not have more entries than this table.
constexpr PrefsTabSpec kPrefsTabs[] = {
    {"General", "kit_options", "generalTab"},
    {"Screenshots", "add", "screenshotsTab"},
    {"Advanced", "all_kits_menu", "advancedTab"},
};

}  // namespace

PreferencesController* PreferencesController::instantiate(std::optional<Pane> goToView) {
    return new PreferencesController(goToView);
}

PreferencesController::PreferencesController(std::optional<Pane> goToView) : goToView_(goToView) {
    setObjectName(QStringLiteral("preferencesController"));
    setFixedWidth(kWidth);
    for (std::size_t index = 0; index < tabs_.size(); ++index) {
        Tab& tab = tabs_[index];
        tab.container = new QWidget(this);
        tab.container->setFixedSize(kPrefsTabWidth, kPrefsTabHeight);
        tab.button = new VQButton(tab.container);
        tab.button->setObjectName(QString::fromLatin1(kPrefsTabs[index].name));
        tab.button->setGeometry(0, 0, kPrefsTabWidth, kPrefsTabHeight);
        tab.button->setCornerRadius(4);
        tab.icon = new VQImageView(tab.container);
        tab.icon->setGeometry((kPrefsTabWidth - 22) / 2, 8, 22, 22);
        tab.icon->setIcon(QString::fromLatin1(kPrefsTabs[index].icon), QSize(22, 22));
        // The icon and the label lie over the button, which fills the whole tab; they let the
        // mouse through so a click on them still presses it.
        tab.icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        tab.label = new QLabel(QString::fromLatin1(kPrefsTabs[index].title), tab.container);
        tab.label->setAlignment(Qt::AlignCenter);
        tab.label->setFont(style::defaultFont());
        tab.label->setGeometry(0, 36, kPrefsTabWidth, 18);
        tab.label->setAttribute(Qt::WA_TransparentForMouseEvents);
        VQButton* button = tab.button;
        connect(button, &QAbstractButton::clicked, this, [this, button] { tabSelected(button); });
    }
    closeButton_ = new VQIconButton(this);
    closeButton_->setObjectName(QStringLiteral("prefsCloseButton"));
    closeButton_->setIconSize(QSizeF(12, 12));
    connect(closeButton_, &QAbstractButton::clicked, this, [this] { closeModal(); });
    contentContainer_ = new QWidget(this);
    contentContainer_->setObjectName(QStringLiteral("prefsContent"));
    contentFade_ = installFadeEffect(contentContainer_);
    // Only while fading: a drawing effect at rest would draw the panes through an offscreen copy.
    contentFade_->setEnabled(false);
}

QSize PreferencesController::sizeHint() const {
    return QSize(kWidth, kTabBarHeight + static_cast<int>(contentHeight_));
}

void PreferencesController::viewDidLoad() {
    ModalContentController::viewDidLoad();
    for (Tab& tab : tabs_) {
        tab.button->setBackgroundHoverColor(style::fillColor());
    }
    closeButton_->setIcon(VQIconType::close, false);
    closeButton_->setTintColor(style::accentColor());
    closeButton_->setHighlightTintColor(style::accentHoverColor());
    PreferencesChildController* first = nullptr;
    VQButton* tab = nullptr;
    switch (goToView_.value_or(Pane::general)) {
    case Pane::general:
        first = generalVC();
        tab = generalButton();
        break;
    case Pane::screenshots:
        first = screenshotsVC();
        tab = screenshotsButton();
        break;
    case Pane::advanced:
        first = advancedVC();
        tab = advancedButton();
        break;
    }
    showPane(first, false);
    highlightTab(tab);
}

void PreferencesController::viewDidAppear() {
    ModalContentController::viewDidAppear();
    // The focus has to be in the panel for keyPressEvent to hear Escape.
    setFocus();
    updateContentHeight(true);
}

void PreferencesController::resizeEvent(QResizeEvent* event) {
    ModalContentController::resizeEvent(event);
    // Three tabs take 3 * 84 + 2 * 8 = 268 pixels. In a panel 480 wide they start at (480 - 268) /
    // 2 = 106, then at 198 and 290.
    const int tabsWidth = static_cast<int>(tabs_.size()) * kPrefsTabWidth + 8 * (static_cast<int>(tabs_.size()) - 1);
    int x = (width() - tabsWidth) / 2;
    for (Tab& tab : tabs_) {
        tab.container->move(x, 8);
        x += kPrefsTabWidth + 8;
    }
    closeButton_->setGeometry(width() - 36, 4, 32, 32);
    contentContainer_->setGeometry(0, kTabBarHeight, width(), static_cast<int>(contentHeight_));
    if (shownController_) {
        shownController_->setGeometry(0, 0, width(), paneHeight());
    }
}

// Follows a visible pane whose contents grow or shrink: the pane takes its new height at once and
// the panel is animated after it. During a switch the pane on its way out is no longer the current
// one, so its requests are ignored. An unchanged height starts no animation.
bool PreferencesController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest && watched == shownController_ && watched == currentController_ &&
        paneHeight() != shownController_->height()) {
        shownController_->setGeometry(0, 0, width(), paneHeight());
        updateContentHeight(true);
    }
    return ModalContentController::eventFilter(watched, event);
}

template <typename T>
T* PreferencesController::childController(QPointer<T>& slot) {
    // The slot is a QPointer, null before the first visit and again if the pane is destroyed;
    // either way a new pane is made. The event filter is what brings the pane's layout requests to
    // eventFilter.
    if (!slot) {
        slot = new T(contentContainer_);
        slot->hide();
        slot->installEventFilter(this);
        // Loaded at once, so the pane's rows show the stored values when it first shows.
        slot->loadViewIfNeeded();
    }
    return slot.data();
}

GeneralPrefsController* PreferencesController::generalVC() { return childController(generalVC_); }

ScreenshotPrefsController* PreferencesController::screenshotsVC() {
    // Read before childController fills the slot; afterwards it would be false and the signals
    // would not be connected. Connecting only when the pane is made also keeps one switch from
    // reaching the dashboard several times.
    const bool made = screenshotsVC_.isNull();
    ScreenshotPrefsController* pane = childController(screenshotsVC_);
    DashboardController* dashboard = DashboardController::current();
    if (made && dashboard != nullptr) {
        // The dashboard runs the detection: the pane's switch and folder reach it at once.
        connect(pane, &ScreenshotPrefsController::detectionSwitched, dashboard, [dashboard](bool on) {
            on ? dashboard->startScreenshotDetection() : dashboard->stopScreenshotDetection();
        });
        // Both connections have the dashboard as context object: Qt drops them when the dashboard
        // is destroyed, so the captured pointer is not used after that.
        connect(pane, &ScreenshotPrefsController::screenshotFolderChanged, dashboard,
                [dashboard] { dashboard->screenshots().folderChanged(); });
    }
    return pane;
}

AdvancedPrefsController* PreferencesController::advancedVC() { return childController(advancedVC_); }

void PreferencesController::tabSelected(VQButton* sender) {
    highlightTab(sender);
    PreferencesChildController* pane = nullptr;
    if (sender == generalButton()) {
        pane = generalVC();
    } else if (sender == screenshotsButton()) {
        pane = screenshotsVC();
    } else if (sender == advancedButton()) {
        pane = advancedVC();
    } else {
        return;
    }
    showPane(pane, true);
}

// The choice is stored before the fade so that quick clicks work. With General visible, a click on
// Screenshots and then on Advanced within 0.1 s leaves Advanced as the choice; the second fade
// takes over from the first, whose completion arrives unfinished and does nothing, and the turn
// goes straight from General to Advanced.
void PreferencesController::showPane(PreferencesChildController* pane, bool animated) {
    if (pane == nullptr || pane == currentController_) {
        return;
    }
    currentController_ = pane;
    if (!animated) {
        swap();
        setContentHeight(paneHeight());
        return;
    }
    // Out over 0.1 s; at the turn the panes swap, then in again while the height follows.
    contentFade_->setEnabled(true);
    auto fadeOut = std::make_unique<BasicAnimation>(std::nullopt, QVariant(0.0), kFadeDuration);
    // The animation may outlive the panel, so the callback holds a guarded pointer and not this.
    fadeOut->completion = [self = QPointer<PreferencesController>(this)](bool finished) {
        if (!self || !finished) {
            return;  // a later switch took over; its turn swaps
        }
        self->swap();
        auto fadeIn = std::make_unique<BasicAnimation>(std::nullopt, QVariant(1.0), kFadeDuration);
        fadeIn->completion = [fade = QPointer<QGraphicsOpacityEffect>(self->contentFade_)](bool finished) {
            // A fade in that did not finish was cut short, and a new fade out still needs the
            // effect, so it is turned off only after a full run.
            if (fade && finished) {
                fade->setEnabled(false);
            }
        };
        AnimationEngine::shared().add(self->contentFade_, kAlphaKey, "opacity", std::move(fadeIn));
        self->updateContentHeight(true);
    };
    AnimationEngine::shared().add(contentFade_, kAlphaKey, "opacity", std::move(fadeOut));
}

void PreferencesController::swap() {
    // Happens when the user leaves a pane and returns to it before the turn: it is still the
    // visible one, so it just fades in again.
    if (shownController_ == currentController_) {
        return;
    }
    if (shownController_) {
        shownController_->hide();
    }
    shownController_ = currentController_;
    if (shownController_) {
        shownController_->setGeometry(0, 0, width(), paneHeight());
        shownController_->show();
    }
}

// Measures the chosen pane, which during a fade out is not yet the visible one, so its height is
// known before the swap.
int PreferencesController::paneHeight() const {
    if (!currentController_) {
        return 0;
    }
    // Wrapped lines make a pane's plain size hint too tall: ask for its width.
    const int width = PreferencesChildController::kWidth;
    return currentController_->hasHeightForWidth() ? currentController_->heightForWidth(width)
                                                   : currentController_->sizeHint().height();
}

void PreferencesController::updateContentHeight(bool animated) {
    if (!currentController_) {
        return;
    }
    // Measured once, at the start; if the pane changes while the animation runs, another call has
    // to set a new target, as eventFilter does.
    const double target = paneHeight();
    if (!animated) {
        setContentHeight(target);
        return;
    }
    auto animation = std::make_unique<BasicAnimation>(std::nullopt, QVariant(target), kHeightDuration);
    AnimationEngine::shared().add(this, kHeightKey, "contentHeight", std::move(animation));
}

void PreferencesController::setContentHeight(double height) {
    // Stored first, because setFixedHeight can bring on resizeEvent, which reads it. The container
    // is also placed by hand, as a hidden widget gets its resize event only when shown. Both casts
    // cut the fraction alike: 120.7 gives 120 pixels of content and 120 of room for it.
    contentHeight_ = height;
    setFixedHeight(kTabBarHeight + static_cast<int>(height));
    contentContainer_->setGeometry(0, kTabBarHeight, width(), static_cast<int>(height));
    updateGeometry();
}

void PreferencesController::highlightTab(VQButton* button) {
    for (Tab& tab : tabs_) {
        const QColor color = tab.button == button ? style::accentColor() : style::darkTextColor();
        tab.icon->setTintColor(color);
        tab.label->setStyleSheet(QStringLiteral("color: %1").arg(color.name()));
        // Kept as a property so tabColor can return the colour without reading it out of the style
        // sheet.
        tab.label->setProperty("tabColor", color);
    }
}

QColor PreferencesController::tabColor(const VQButton* button) const {
    for (const Tab& tab : tabs_) {
        if (tab.button == button) {
            return tab.label->property("tabColor").value<QColor>();
        }
    }
    return {};
}

double PreferencesController::contentOpacity() const { return contentFade_->opacity(); }

void PreferencesController::closeModal() {
    if (ModalController* modal = parentModalController()) {
        modal->dismiss();
    }
}

void PreferencesController::modalBackgroundClicked(QMouseEvent&) { closeModal(); }

void PreferencesController::keyPressEvent(QKeyEvent* event) {
    // Whatever has the focus inside the panel leaves Escape to it, as a click
    // beside the panel closes it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        closeModal();
        return;
    }
    ModalContentController::keyPressEvent(event);
}

}  // namespace plimo::app
