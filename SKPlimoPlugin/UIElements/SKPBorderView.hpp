// A view that strokes any of its four sides, each line stopping `inset` short of
// both ends, over an optional background. Widgets are flipped (y grows down), so
// the top line lies half a line width below the top edge.
#pragma once

#include <QColor>
#include <QLineF>
#include <QWidget>
#include <optional>
#include <vector>

namespace skp {

class SKPBorderView : public QWidget {
    Q_OBJECT
public:
    explicit SKPBorderView(QWidget* parent = nullptr);

    void setLeftBorder(bool on);
    void setRightBorder(bool on);
    void setTopBorder(bool on);
    void setBottomBorder(bool on);
    // No lines at all while unset.
    void setBorderColor(std::optional<QColor> color);
    void setBackgroundColor(std::optional<QColor> color);
    void setInset(double inset);
    // 0 draws lines one point wide.
    void setBorderWidth(double width);

    // The width lines are drawn with.
    double lineWidth() const { return borderWidth_ > 0 ? borderWidth_ : 1.0; }
    // The lines drawn, in the order left, right, top, bottom (of the enabled sides).
    std::vector<QLineF> borderLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool left_ = false;
    bool right_ = false;
    bool top_ = false;
    bool bottom_ = false;
    std::optional<QColor> borderColor_;
    std::optional<QColor> backgroundColor_;
    double inset_ = 0;
    double borderWidth_ = 0;
};

}  // namespace skp
