// A thin status strip that slides open while background work runs and closes
// after showing how it ended: its height runs between 0 and 32 over 0.2 s (key
// "DisplayStatus"), and a 24-high rounded box pinned to its top holds a spinning
// ring, a result icon over the ring and a message. The owner's bounds hide the
// box while the strip is closed. The ring and icon take the current theme's
// primary colour whenever the theme changes or the bar is shown.
// GUI thread only.
#pragma once

#include "PlimoApp/PUIKit/IconGeometry.hpp"
#include "PlimoApp/PUIKit/VQBorderView.hpp"

namespace plimo::app {

class VQIconView;
class VQLabel;
class VQProgressView;
class VQView;

class LoadingBar : public VQBorderView {
    Q_OBJECT
    Q_PROPERTY(double barHeight READ barHeight WRITE setBarHeight)

public:
    static constexpr double kOpenHeight = 32;
    static constexpr double kAnimationDuration = 0.2;

    explicit LoadingBar(QWidget* parent = nullptr);

    bool isRunning() const { return isRunning_; }
    // Opens the bar with a spinning ring and `message`; ignored while running.
    void start(const QString& message);
    // Animated: shows `message` and `icon` over a closed ring, and closes after
    // `delay` seconds unless started again meanwhile. Not animated: stops the ring
    // and closes at once. Ignored while not running.
    void stop(bool animated, const QString& message, VQIconType icon, double delay);
    void applyTheme();

    double barHeight() const { return barHeight_; }
    void setBarHeight(double height);

    VQView* containerView() const { return containerView_; }
    VQLabel* label() const { return label_; }
    VQProgressView* activityIndicator() const { return activityIndicator_; }
    VQIconView* iconView() const { return iconView_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void animateHeight(double to);

    VQView* containerView_;
    VQLabel* label_;
    VQProgressView* activityIndicator_;
    VQIconView* iconView_;
    double barHeight_ = 0;
    bool isRunning_ = false;
};

}  // namespace plimo::app
