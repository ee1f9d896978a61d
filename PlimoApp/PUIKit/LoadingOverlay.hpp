// Covers a view while long work runs: a near-opaque white sheet over the whole
// view that swallows clicks, drags, hovering and scrolling (not the keyboard),
// with a spinning 50-point ring 30 above the centre, a dark title 12 below it and
// a grey detail 4 below the title, 12 in from each side. It follows the covered
// view's size and fades in and out over 0.3 s. GUI thread only.
#pragma once

#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;

namespace plimo::app {

class VQProgressView;

class LoadingOverlay : public QWidget {
    Q_OBJECT

public:
    static constexpr double kFadeDuration = 0.3;

    LoadingOverlay(const QString& title, const QString& detail);

    // Covers `view` (fading in when animated) and, when asked, starts the ring.
    void show(QWidget* view, bool animated, bool startAnimating);
    // Removes the overlay, after a fade when animated; it then deletes itself.
    void dismiss(bool animated);

    VQProgressView* progressView() const { return progressView_; }
    QLabel* titleLabel() const { return titleLabel_; }
    QLabel* detailLabel() const { return detailLabel_; }
    double opacity() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void remove();

    VQProgressView* progressView_;
    QLabel* titleLabel_;
    QLabel* detailLabel_;
    QGraphicsOpacityEffect* fade_;
    QPointer<QWidget> covered_;
};

}  // namespace plimo::app
