// A background fill plus separate border lines on the top, bottom, left and right
// edges, each line shortened at its ends by insets: the base of bars and the
// separator box of screens. The background fills only the area being repainted.
// Lines lie inside the view: the top line's centre is half a line width below the
// top edge. GUI thread only.
#pragma once

#include <QColor>
#include <QWidget>

namespace plimo::app {

class VQBorderView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)

public:
    explicit VQBorderView(QWidget* parent = nullptr);

    // Subclasses may override the readers; painting reads every value through them.
    virtual bool topBorder() const { return topBorder_; }
    virtual bool bottomBorder() const { return bottomBorder_; }
    virtual bool leftBorder() const { return leftBorder_; }
    virtual bool rightBorder() const { return rightBorder_; }
    virtual double leftInset() const { return leftInset_; }
    virtual double rightInset() const { return rightInset_; }
    virtual double topInset() const { return topInset_; }
    virtual double bottomInset() const { return bottomInset_; }
    virtual double borderWidth() const { return borderWidth_; }          // 1 at first
    virtual QColor borderColor() const { return borderColor_; }          // white at first
    virtual QColor backgroundColor() const { return backgroundColor_; }  // invalid: none
    bool allowWindowDrag() const { return allowWindowDrag_; }

    void setTopBorder(bool on);
    void setBottomBorder(bool on);
    void setLeftBorder(bool on);
    void setRightBorder(bool on);
    void setLeftInset(double inset);
    void setRightInset(double inset);
    void setTopInset(double inset);
    void setBottomInset(double inset);
    void setBorderWidth(double width);
    void setBorderColor(const QColor& color);
    void setBackgroundColor(const QColor& color);
    void setAllowWindowDrag(bool allow) { allowWindowDrag_ = allow; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // The background and the border lines, over whatever a subclass painted first.
    void paintBorders(QPainter& painter, const QRect& dirty) const;

private:
    template <typename T>
    void change(T& field, const T& value) {
        field = value;
        update();
    }

    bool topBorder_ = false;
    bool bottomBorder_ = false;
    bool leftBorder_ = false;
    bool rightBorder_ = false;
    double leftInset_ = 0;
    double rightInset_ = 0;
    double topInset_ = 0;
    double bottomInset_ = 0;
    double borderWidth_ = 1;
    QColor borderColor_ = Qt::white;
    QColor backgroundColor_;
    bool allowWindowDrag_ = false;
};

}  // namespace plimo::app
