/*
 * Runs a paged walkthrough: the cells, one per step, sit side by side in a clipping strip, and
 * step_ decides which page the dots and buttons reflect. A press changes step_ at once through
 * moveTo(), while animations write stripOffset and nextWidth, whose setters run layoutParts() so
 * that the geometry follows. The strip stays hidden until the first appearance reveals it. On the
 * last step the next button calls finish() instead, which acts on the plug-in box and then leaves
 * through one of the hooks.
 */
#include "PlimoApp/UI/Welcome/WelcomeController.hpp"

#include <QCheckBox>
#include <QResizeEvent>
#include <algorithm>
#include <exception>
#include <QtConcurrent/QtConcurrentRun>

#include "Platform/Store/Predicate.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Plugins/Plugin.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/BasicAnimation.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQStepIndicator.hpp"
#include "PlimoApp/UI/Cells/WelcomeCell.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"

namespace plimo::app {
namespace {

// Equals the starting nextWidth_ of 40, so the next button begins square like the back button; the
// width animations repeat that 40 and must change with it.
constexpr int kWelcomeButtonHeight = 40;
constexpr int kWelcomeButtonGap = 12;
constexpr double kCurrentDotScale = 1.5;
const QSize kWelcomePictureSize(480, 320);

}  // namespace

std::vector<WelcomeStep> WelcomeController::stepsFor(bool sketchInstalled, bool pluginInstalled) {
    std::vector<WelcomeStep> steps{WelcomeStep::welcome, WelcomeStep::build, WelcomeStep::share, WelcomeStep::use};
    // This step must stay last: installPluginIfAsked() looks for it, and for its check box, only
    // at the end of the lists.
    if (sketchInstalled && !pluginInstalled) {
        steps.push_back(WelcomeStep::sketch);
    }
    return steps;
}

WelcomeController::WelcomeController(Hooks hooks, QWidget* parent)
    : RootController(parent),
      hooks_(std::move(hooks)),
      steps_(stepsFor(Plugin::isSketchInstalled(), Plugin::isSketchPluginInstalled())),
      strip_(new QWidget(this)),
      stepIndicator_(new VQStepIndicator(this)),
      nextButton_(new VQIconButton(this)),
      backButton_(new VQIconButton(this)) {
    setObjectName(QStringLiteral("welcomeController"));
    strip_->setObjectName(QStringLiteral("welcomeStrip"));
    for (const WelcomeStep step : steps_) {
        auto* cell = new WelcomeCell(strip_);
        cell->setStep(step);
        cell->setImage(iconImage(welcomeImageName(step), kWelcomePictureSize, 2));
        cell->setTitle(welcomeTitle(step));
        cells_.push_back(cell);
    }
    nextButton_->setObjectName(QStringLiteral("welcomeNextButton"));
    connect(nextButton_, &QAbstractButton::clicked, this, &WelcomeController::nextButtonSelected);
    backButton_->setObjectName(QStringLiteral("welcomeBackButton"));
    connect(backButton_, &QAbstractButton::clicked, this, &WelcomeController::backButtonSelected);
}

// The scroll and width animations write to this object's properties, so they must end before it
// does.
WelcomeController::~WelcomeController() { AnimationEngine::shared().removeAll(this); }

void WelcomeController::viewDidLoad() {
    // Every step has its dot, the greeting too, so that one always says where the
    // user is: the current one is red and larger.
    stepIndicator_->setActiveColor(style::accentColor());
    stepIndicator_->setInactiveColor(style::darkFillColor());
    stepIndicator_->setCurrentDotScale(kCurrentDotScale);
    stepIndicator_->setCurrentStep(0);
    stepIndicator_->setNumberOfSteps(static_cast<int>(steps_.size()));
    stepIndicator_->layoutDots();
    backButton_->setAutoDisable(false);
    backButton_->setEnabled(true);
    backButton_->setIcon(VQIconType::angleLeft, false);
    backButton_->apply(PMButtonStyle::cancel);
    backButton_->setTintColor(style::darkTextColor());
    backButton_->hide();
    nextButton_->setAutoDisable(false);
    nextButton_->setEnabled(true);
    nextButton_->setIcon(VQIconType::angleRight, false);
    nextButton_->apply(PMButtonStyle::primary);
    nextButton_->setTintColor(Qt::white);
    strip_->hide();
    if (!cells_.empty()) {
        // The same 0.1 that the reveal starts from, so the picture does not jump when the strip is
        // shown.
        cells_.front()->setPictureScale(0.1);
    }
    layoutParts();
}

void WelcomeController::viewDidAppear() {
    // The screen may appear more than once; the reveal plays only the first time.
    if (revealed_) {
        return;
    }
    revealed_ = true;
    UIClock::current().singleShot(kRevealDelay, this, [this] {
        strip_->show();
        if (cells_.empty()) {
            return;
        }
        AnimationEngine::shared().add(cells_.front(), QStringLiteral("reveal"), "pictureScale",
                                      std::make_unique<BasicAnimation>(0.1, 1.0, kRevealDuration));
    });
}

// Measured in steps, not pixels: 1.0 shows the second cell, 1.5 half of the second and half of the
// third.
void WelcomeController::setStripOffset(double offset) {
    stripOffset_ = offset;
    layoutParts();
}

void WelcomeController::setNextWidth(double width) {
    nextWidth_ = width;
    layoutParts();
}

void WelcomeController::resizeEvent(QResizeEvent* event) {
    RootController::resizeEvent(event);
    layoutParts();
}

void WelcomeController::layoutParts() {
    // In a 1120 by 720 area the strip is 640 by 460 at (240, 70), the dots start at y 550 and the
    // buttons at y 582. At 860 by 560 the strip shrinks to 400 high at y 20. In a very low area
    // the max() calls stop the height and top from going negative.
    const int stripWidth = std::min(width(), 640);
    const int stripHeight = std::max(0, std::min(height() - 160, 460));
    const int top = std::max(0, (height() - stripHeight - 120) / 2);
    strip_->setGeometry((width() - stripWidth) / 2, top, stripWidth, stripHeight);
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        // With a width of 640 and an offset of 1.5, cell 1 lands at -320 and cell 2 at 320; adding
        // 0.5 rounds to the nearest pixel.
        const int x = static_cast<int>(i) * stripWidth - static_cast<int>(stripOffset_ * stripWidth + 0.5);
        cells_[i]->setGeometry(x, 0, stripWidth, stripHeight);
    }
    const int indicatorWidth = std::max(0, 16 * stepIndicator_->numberOfSteps());
    stepIndicator_->setGeometry((width() - indicatorWidth) / 2, top + stripHeight + 20, indicatorWidth, 12);
    stepIndicator_->layoutDots();
    // The button stays centred as it grows from 40 to 120, so its left edge, and the back button
    // with it, moves 40 to the left.
    const int buttonWidth = static_cast<int>(nextWidth_ + 0.5);
    const int buttonLeft = (width() - buttonWidth) / 2;
    nextButton_->setGeometry(buttonLeft, top + stripHeight + 52, buttonWidth, kWelcomeButtonHeight);
    // Beside the next button, so the two read as one pair of moves.
    backButton_->setGeometry(buttonLeft - kWelcomeButtonGap - kWelcomeButtonHeight, top + stripHeight + 52,
                             kWelcomeButtonHeight, kWelcomeButtonHeight);
}

void WelcomeController::nextButtonSelected() {
    const int count = static_cast<int>(steps_.size());
    if (step_ == count - 1) {
        finish();
        return;
    }
    // step_ counts from 0: with four steps, the press on step 2 prepares the button for step 3,
    // and the press on step 3 finishes.
    if (step_ == count - 2) {
        nextButton_->setIcon(VQIconType::none, true);
        nextButton_->setTitle(QStringLiteral("Get Started"));
        AnimationEngine::shared().add(this, QStringLiteral("width"), "nextWidth",
                                      std::make_unique<BasicAnimation>(40.0, 120.0, kWidthDuration));
    }
    moveTo(step_ + 1);
}

void WelcomeController::backButtonSelected() {
    const int count = static_cast<int>(steps_.size());
    if (step_ <= 0) {
        return;
    }
    if (step_ == count - 1) {
        nextButton_->setTitle(QString());
        nextButton_->setIcon(VQIconType::angleRight, true);
        AnimationEngine::shared().add(this, QStringLiteral("width"), "nextWidth",
                                      std::make_unique<BasicAnimation>(std::nullopt, 40.0, kWidthDuration));
    }
    moveTo(step_ - 1);
}

void WelcomeController::moveTo(int step) {
    // step_ changes at once and the strip catches up, so a press during the scroll counts from the
    // step being scrolled to. Callers must pass an index within steps_.
    step_ = step;
    stepIndicator_->setCurrentStep(step_);
    backButton_->setVisible(step_ > 0);
    AnimationEngine::shared().add(this, QStringLiteral("scroll"), "stripOffset",
                                  std::make_unique<BasicAnimation>(std::nullopt, double(step_), kScrollDuration));
}

void WelcomeController::installPluginIfAsked() {
    if (steps_.empty() || steps_.back() != WelcomeStep::sketch) {
        return;
    }
    if (!cells_.back()->checkBox()->isChecked()) {
        return;
    }
    // Off the GUI thread; the user hears nothing of it either way.
    (void)QtConcurrent::run([] {
        // Nothing of the controller is captured, since the screen may be gone before the
        // installation ends. Failures are logged here because the discarded future would report
        // them to nobody.
        try {
            (void)Plugin::installSketchPlugin();
            log::info("Installed sketch plugin in welcome");
        } catch (const std::exception& error) {
            log::error("Error installing sketch plugin", Logger::Extra({{"error", std::string(error.what())}}));
        }
    });
}

void WelcomeController::finish() {
    // Comes first because it reads the check box, which belongs to the screen being left; it
    // therefore runs without a session too.
    installPluginIfAsked();
    log::debug("Dismiss");
    const std::shared_ptr<Session> session = Session::current();
    if (!session) {
        if (hooks_.showLogin) {
            hooks_.showLogin();
        }
        return;
    }
    if (const std::shared_ptr<Account> account = session->account()) {
        account->addProgress({AppProgress::OnboardV1});
    }
    // The window swaps this screen out from here; nothing of it is touched after.
    if (hooks_.showMainContent) {
        hooks_.showMainContent(session);
    }
    // Looked up only after the hook, which brings in the main content. A space must be active in
    // both fields; without a dashboard or a match, no navigation happens.
    if (DashboardController* dashboard = DashboardController::current()) {
        const std::vector<std::shared_ptr<Scope>> active = Scope::query(
            equal("status", Value(std::string("active"))) && equal("accessStatus", Value(std::string("active"))), {},
            1);
        if (!active.empty()) {
            dashboard->navigate(NavPoint::home(active.front()));
        }
    }
}

}  // namespace plimo::app
