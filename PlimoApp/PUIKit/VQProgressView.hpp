// The view form of the progress ring that screens place in their layouts: it
// hosts one VQProgressLayer over its bounds and forwards every property and
// operation to it. GUI thread only.
#pragma once

#include <QWidget>

#include "PlimoApp/PUIKit/VQProgressLayer.hpp"

namespace plimo::app {

// Keeps no copy of the ring's state: the getters read the layer, so changes made through
// progressLayer() and through the methods here show up in both.
class VQProgressView : public QWidget {
    Q_OBJECT

public:
    using OptionalColor = VQProgressLayer::OptionalColor;

    // The layer receives this widget as its parent and as its host, so it is deleted with the view
    // and schedules the view's repaints itself.
    explicit VQProgressView(QWidget* parent = nullptr);

    VQProgressLayer& progressLayer() { return *layer_; }
    const VQProgressLayer& progressLayer() const { return *layer_; }

    double lineWidth() const { return layer_->lineWidth(); }
    void setLineWidth(double width, bool animated = false) { layer_->setLineWidth(width, animated); }
    OptionalColor trackColor() const { return layer_->trackColor(); }
    // The flag is passed on, but the layer repaints the track at once with either value.
    void setTrackColor(OptionalColor color, bool animated = false) {
        layer_->setTrackColor(std::move(color), animated);
    }
    double startPosition() const { return layer_->startPosition(); }
    void setStartPosition(double position) { layer_->setStartPosition(position); }
    double progress() const { return layer_->progress(); }
    // A negative value changes only the stored number; use startAnimating() to show the spinner.
    void setProgress(double progress, bool animated = false) { layer_->setProgress(progress, animated); }
    OptionalColor progressTint() const { return layer_->progressTint(); }
    void setProgressTint(OptionalColor tint) { layer_->setProgressTint(std::move(tint)); }
    OptionalColor indeterminateTint() const { return layer_->indeterminateTint(); }
    void setIndeterminateTint(OptionalColor tint) { layer_->setIndeterminateTint(std::move(tint)); }
    double indeterminateRotateDuration() const { return layer_->indeterminateRotateDuration(); }
    void setIndeterminateRotateDuration(double seconds) { layer_->setIndeterminateRotateDuration(seconds); }
    double indeterminateIndicatorSize() const { return layer_->indeterminateIndicatorSize(); }
    void setIndeterminateIndicatorSize(double size) { layer_->setIndeterminateIndicatorSize(size); }
    bool hidesWhenStopped() const { return layer_->hidesWhenStopped(); }
    void setHidesWhenStopped(bool hides) { layer_->setHidesWhenStopped(hides); }

    void startAnimating(bool animated) { layer_->startAnimating(animated); }
    // Leaves the view visible in either case; only the arc folds or freezes, and the track is
    // still painted.
    void stopAnimating(bool animated) { layer_->stopAnimating(animated); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Set once in the constructor and owned through the Qt parent, so the forwarding methods use
    // it without a null check.
    VQProgressLayer* layer_;
};

}  // namespace plimo::app
