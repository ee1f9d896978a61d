// The translucent panel laid over a content page while something is dragged over
// it, showing whether a drop would be taken: a picture inviting the drop inside a
// dashed frame, or a refusal picture with a bold title and a line that say why.
// It never takes part in the drag or in mouse handling: clicks, wheels and drags
// pass through it to the page below, which decides what a drop does.
//
// One overlay serves a content navigator and carries its verdict and texts from one
// drag to the next until a page sets them again. A fresh overlay shows only its
// background. The dashed frame, once shown by an allowed verdict, stays behind
// later refusals. GUI thread only.
#pragma once

#include <QPainterPath>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;

namespace plimo {
class ScopeKit;
}  // namespace plimo

namespace plimo::app {

class VQImageView;

class DropOverlay : public QWidget {
    Q_OBJECT

public:
    static constexpr int kBorderInset = 16;
    static constexpr int kImageWidth = 180;
    static constexpr int kImageHeight = 90;

    explicit DropOverlay(QWidget* parent = nullptr);

    QLabel* titleLabel() const { return titleLabel_; }
    QLabel* detailLabel() const { return detailLabel_; }
    VQImageView* imageView() const { return imageView_; }
    bool allowed() const { return allowed_; }
    // Pages that write the texts themselves set the verdict, then updateContent().
    void setAllowed(bool allowed) { allowed_ = allowed; }

    // Lays the overlay out for the verdict in force.
    void updateContent();
    // The verdict for a drop into `kit`: taken when the kit is accessible and lets
    // the user edit its content; none is the verdict of no kit.
    void configure(const std::shared_ptr<ScopeKit>& kit);
    // Refused, because no kit is open.
    void showNoKitMessage();
    // Refused, for the reason `title` and `detail` give.
    void showRefusal(const QString& title, const QString& detail);

    // The dashed frame's outline: the bounds inset by 16, rounded by 3, while that
    // is larger than 6 × 6; a smaller overlay keeps the previous outline. None
    // until the overlay was first large enough.
    const std::optional<QRectF>& borderRect() const { return borderRect_; }
    bool showsBorder() const { return showsBorder_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutContent();
    void setTexts(const QString& title, const QString& detail);

    QLabel* titleLabel_;
    QLabel* detailLabel_;
    VQImageView* imageView_;
    bool allowed_ = true;
    bool hasContent_ = false;   // false until the first verdict is laid out
    bool showsBorder_ = false;  // set by the first allowed verdict, never cleared
    std::optional<QRectF> borderRect_;
};

}  // namespace plimo::app
