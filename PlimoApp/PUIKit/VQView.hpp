// The general base view: an optional background colour, a rounded outline with
// an optional border, optional clipping of the view and its children to that
// outline, and an opacity for its own drawing that animations can fade.
//
// One paint path: `useLayer` only decides where a border lies, inside the outline
// (true) or centred on it (false, half of it outside and so cut off at the edges).
// Clipping children uses an aliased widget mask, which suits the small radii of
// the kit. GUI thread only.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QWidget>

namespace plimo::app {

class VQView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius)
    Q_PROPERTY(double borderWidth READ borderWidth WRITE setBorderWidth)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity)

public:
    explicit VQView(QWidget* parent = nullptr);

    // An invalid colour means none: nothing is filled.
    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& color);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width);
    QColor borderColor() const { return borderColor_; }  // clear at first
    void setBorderColor(const QColor& color);
    bool clipSubviews() const { return clipSubviews_; }
    void setClipSubviews(bool clip);
    bool useLayer() const { return useLayer_; }
    void setUseLayer(bool useLayer);
    // A press on the view moves a frameless window (see WindowDrag).
    bool allowWindowDrag() const { return allowWindowDrag_; }
    void setAllowWindowDrag(bool allow) { allowWindowDrag_ = allow; }
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);

    // The outline of the view's rectangle: plain when the corner radius is 0,
    // else rounded with the radius, at most half the shorter side.
    QPainterPath shapePath() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void updateMask();
    double effectiveRadius() const;

    QColor backgroundColor_;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    QColor borderColor_ = Qt::transparent;
    bool clipSubviews_ = false;
    bool useLayer_ = false;
    bool allowWindowDrag_ = false;
    double opacity_ = 1;
};

}  // namespace plimo::app
