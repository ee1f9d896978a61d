// A ring-shaped progress indicator drawn onto a host widget: a track ring and an
// arc on the same circle, run clockwise from twelve o'clock. Progress of 0 or more
// is determinate (the arc covers that fraction, 1 the full ring); a negative
// progress is the spinner, an arc of `indeterminateIndicatorSize` turning once per
// `indeterminateRotateDuration`.
//
// The arc is drawn only while a colour is in force: none after construction, a
// tint once one is assigned, progress is set without animation or the spinner
// starts. Without the tint that an operation applies, no arc is drawn.
//
// Animations run on the UI clock under the keys "spin", "show", "hide" and
// "progressAnimation" (the arc), "lineWidthAnimation" and "animatePath" (both
// rings). GUI thread only.
#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <optional>

class QPainter;
class QWidget;

namespace plimo::app {

class VQProgressLayer : public QObject {
    Q_OBJECT

public:
    using OptionalColor = std::optional<QColor>;

    // Repaints `host` whenever what it shows changes.
    explicit VQProgressLayer(QWidget* host);
    ~VQProgressLayer() override;

    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width) { setLineWidth(width, false); }
    // Animated: both rings widen over 0.2 s while the circle moves inward over
    // 0.15 s, so the stroke stays inside the bounds.
    void setLineWidth(double width, bool animated);

    OptionalColor trackColor() const { return trackColor_; }
    void setTrackColor(OptionalColor color, bool animated = false);

    double startPosition() const { return startPosition_; }
    void setStartPosition(double position);

    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides) { hidesWhenStopped_ = hides; }

    double progress() const { return progress_; }
    void setProgress(double progress) { setProgress(progress, false); }
    // Negative: only stored. From the spinner, the arc first makes a quick 0.1 s
    // turn home. Animated growth lasts 2 × |previous progress − target| seconds and
    // stops at the full ring.
    void setProgress(double progress, bool animated);

    OptionalColor progressTint() const { return progressTint_; }
    void setProgressTint(OptionalColor tint);
    OptionalColor indeterminateTint() const { return indeterminateTint_; }
    void setIndeterminateTint(OptionalColor tint);

    double indeterminateRotateDuration() const { return rotateDuration_; }
    // While indeterminate, restarts the spin at once with the new duration.
    void setIndeterminateRotateDuration(double seconds);
    double indeterminateIndicatorSize() const { return indicatorSize_; }
    void setIndeterminateIndicatorSize(double size);

    // Starts a fresh spin; animated and hiding when stopped, the arc unfolds over 0.5 s.
    void startAnimating(bool animated);
    // Hiding when stopped: the arc folds away (over 0.5 s when animated) while the
    // spin runs on unseen. Otherwise the arc freezes at the angle it reached.
    void stopAnimating(bool animated);

    // What is drawn now, for painting and tests. Fractions count clockwise from
    // twelve o'clock; the rotation is in radians, negative clockwise.
    double strokeStart() const { return strokeStart_; }
    double strokeEnd() const { return strokeEnd_; }
    double rotation() const { return rotation_; }
    double shownLineWidth() const { return shownLineWidth_; }
    OptionalColor strokeColor() const { return strokeColor_; }
    bool isSpinning() const;

    // The circle for `bounds`: inset by half the line width the path was built for.
    QRectF ringRect(const QRectF& bounds) const;
    void paint(QPainter& painter, const QRectF& bounds) const;

private:
    void changed();
    void setStrokeStart(double value);
    void setStrokeEnd(double value);
    void setRotation(double value);
    void startSpin();

    QPointer<QWidget> host_;
    QObject* arc_;    // target of the arc's animations, so they can be removed together
    QObject* rings_;  // target of the animations both rings share

    double lineWidth_ = 2;
    double shownLineWidth_ = 2;
    double pathLineWidth_ = 2;  // the line width the circle is inset for
    double startPosition_ = 0;
    bool hidesWhenStopped_ = true;
    double progress_ = 0;
    OptionalColor progressTint_ = QColor(Qt::blue);
    OptionalColor indeterminateTint_ = QColor(Qt::blue);
    double rotateDuration_ = 1.0;
    double indicatorSize_ = 0.5;

    OptionalColor trackColor_;
    OptionalColor strokeColor_;
    double strokeStart_ = 0;
    double strokeEnd_ = 0;
    double rotation_ = 0;
};

}  // namespace plimo::app
