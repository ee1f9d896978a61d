// The onboarding screen a new account sees before the dashboard: a strip of
// illustrated steps (the greeting, then three about the product, then the plug-in
// step when the design tool is here without our plug-in), a dot per step in which
// the one shown is red and larger (the ones passed stay red), a back button from
// the second step on, and a next button that turns into "Get Started" on the last
// step. The final press records the onboarding on the account, installs the
// plug-in in the background when its box is ticked, and hands the window over to
// the dashboard on the first active space (or to the login form without a
// session). The strip moves only with the buttons. GUI thread only.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "PlimoApp/PUIKit/RootController.hpp"
#include "PlimoApp/UI/Cells/WelcomeStep.hpp"

namespace plimo {
class Session;
}

namespace plimo::app {

class VQIconButton;
class VQStepIndicator;
class WelcomeCell;

class WelcomeController : public RootController {
    Q_OBJECT
    Q_PROPERTY(double stripOffset READ stripOffset WRITE setStripOffset)
    Q_PROPERTY(double nextWidth READ nextWidth WRITE setNextWidth)

public:
    // What the screen asks of the window around it when it ends.
    struct Hooks {
        std::function<void(const std::shared_ptr<Session>&)> showMainContent;
        std::function<void()> showLogin;
    };

    static constexpr double kRevealDelay = 0.25;
    static constexpr double kRevealDuration = 0.4;
    static constexpr double kScrollDuration = 0.3;
    static constexpr double kWidthDuration = 0.25;

    // The steps for a machine where the design tool is (or is not) installed and
    // our plug-in is (or is not) in it.
    static std::vector<WelcomeStep> stepsFor(bool sketchInstalled, bool pluginInstalled);

    explicit WelcomeController(Hooks hooks, QWidget* parent = nullptr);
    ~WelcomeController() override;

    const std::vector<WelcomeStep>& steps() const { return steps_; }
    int step() const { return step_; }

    void nextButtonSelected();
    // One step back; on the last step the button says "Get Started" no more.
    void backButtonSelected();

    VQIconButton* nextButton() const { return nextButton_; }
    VQIconButton* backButton() const { return backButton_; }
    VQStepIndicator* stepIndicator() const { return stepIndicator_; }
    QWidget* strip() const { return strip_; }
    const std::vector<WelcomeCell*>& cells() const { return cells_; }

    double stripOffset() const { return stripOffset_; }
    void setStripOffset(double offset);
    double nextWidth() const { return nextWidth_; }
    void setNextWidth(double width);

protected:
    void viewDidLoad() override;
    void viewDidAppear() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutParts();
    // Scrolls the strip to `step` and shows its dot, and the back button beyond the first.
    void moveTo(int step);
    void finish();
    void installPluginIfAsked();

    Hooks hooks_;
    std::vector<WelcomeStep> steps_;
    int step_ = 0;
    QWidget* strip_;  // clips the row of cells
    std::vector<WelcomeCell*> cells_;
    VQStepIndicator* stepIndicator_;
    VQIconButton* nextButton_;
    VQIconButton* backButton_;
    double stripOffset_ = 0;
    double nextWidth_ = 40;
    bool revealed_ = false;
};

}  // namespace plimo::app
