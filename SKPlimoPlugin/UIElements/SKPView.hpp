// A plain view with its own background, border, corner radius and clipping; it
// can move its top-level widget (or itself, inside its parent) when dragged by
// its background. The border shows only with both a colour and a width.
#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

namespace skp {

class SKPView : public QWidget {
    Q_OBJECT
public:
    explicit SKPView(QWidget* parent = nullptr);

    void setBackgroundColor(std::optional<QColor> color);
    void setBorderColor(std::optional<QColor> color);
    // 0 (the default) draws no border.
    void setBorderWidth(double width);
    void setCornerRadius(int radius);
    // Dragging the background moves this view within its parent.
    void setMovesWhenDragged(bool on) { movesWhenDragged_ = on; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<QColor> backgroundColor_;
    std::optional<QColor> borderColor_;
    double borderWidth_ = 0;
    int cornerRadius_ = 0;
    bool movesWhenDragged_ = false;
    std::optional<QPoint> dragOffset_;
};

}  // namespace skp
