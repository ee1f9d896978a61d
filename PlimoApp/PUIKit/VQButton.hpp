// The kit's push button. It paints its own background, border, title and image,
// each coloured by the state in force: disabled (the disabled colour, else the
// normal one), enabled and hovered (the hover colour, else the normal one), or
// enabled (the normal colour). Hover follows the pointer entering and leaving;
// Qt sends those only to the widget that is visibly under the pointer, so a
// covered button never turns hovered.
//
// The image is kept as given and each state's image is derived from it, so no
// tint sticks or compounds. When no title colour is in force the title keeps the
// colour it had. GUI thread only.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <optional>

#include "PlimoApp/PUIKit/PlimoTheme.hpp"

namespace plimo::app {

// The four looks of text buttons (see VQButton::apply).
enum class PMButtonStyle { primary, secondary, cancel, subtle };

class VQButton : public QAbstractButton {
    Q_OBJECT

public:
    using OptionalColor = std::optional<QColor>;

    explicit VQButton(QWidget* parent = nullptr);

    // Setting the normal background repaints; the other colours take effect at the
    // next state change or repaint.
    OptionalColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(OptionalColor color);
    OptionalColor backgroundHoverColor() const { return backgroundHoverColor_; }
    void setBackgroundHoverColor(OptionalColor color) { backgroundHoverColor_ = std::move(color); }
    OptionalColor backgroundDisableColor() const { return backgroundDisableColor_; }
    void setBackgroundDisableColor(OptionalColor color) { backgroundDisableColor_ = std::move(color); }

    // Seconds; above 0 the button paints no background or border of its own
    // unless useLayer is set.
    double fadeDuration() const { return fadeDuration_; }
    void setFadeDuration(double seconds) { fadeDuration_ = seconds; }
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { cornerRadius_ = radius; }
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width) { borderWidth_ = width; }
    QColor borderColor() const { return borderColor_; }  // light grey at first
    void setBorderColor(const QColor& color) { borderColor_ = color; }
    OptionalColor borderHoverColor() const { return borderHoverColor_; }
    void setBorderHoverColor(OptionalColor color) { borderHoverColor_ = std::move(color); }
    OptionalColor borderDisableColor() const { return borderDisableColor_; }
    void setBorderDisableColor(OptionalColor color) { borderDisableColor_ = std::move(color); }

    // Added on each side of the title in the size hint (only when above 0).
    double titlePadding() const { return titlePadding_; }
    void setTitlePadding(double padding);
    OptionalColor titleColor() const { return titleColor_; }  // black at first
    void setTitleColor(OptionalColor color);
    OptionalColor titleHoverColor() const { return titleHoverColor_; }
    void setTitleHoverColor(OptionalColor color) { titleHoverColor_ = std::move(color); }
    OptionalColor titleDisableColor() const { return titleDisableColor_; }
    void setTitleDisableColor(OptionalColor color) { titleDisableColor_ = std::move(color); }

    OptionalColor imageTint() const { return imageTint_; }
    void setImageTint(OptionalColor color);
    OptionalColor imageHoverTint() const { return imageHoverTint_; }
    void setImageHoverTint(OptionalColor color) { imageHoverTint_ = std::move(color); }
    OptionalColor imageDisableTint() const { return imageDisableTint_; }
    void setImageDisableTint(OptionalColor color) { imageDisableTint_ = std::move(color); }

    // Layer mode: the background and border are always painted, the border inside.
    bool useLayer() const { return useLayer_; }
    void setUseLayer(bool useLayer) { useLayer_ = useLayer; }
    bool clipsSubviews() const { return clipsSubviews_; }
    void setClipsSubviews(bool clips) { clipsSubviews_ = clips; }
    double clickScale() const { return clickScale_; }
    void setClickScale(double scale) { clickScale_ = scale; }

    bool hovered() const { return hovered_; }
    // A change re-colours the title and image and repaints; the same value does nothing.
    virtual void setHovered(bool hovered);

    QString title() const { return text(); }
    void setTitle(const QString& title);

    // The image as given, and as shown in the state in force.
    const QImage& sourceImage() const { return sourceImage_; }
    const QImage& image() const { return shownImage_; }
    // Shows `image` as it is; forgets an icon set by setIcon().
    void setImage(const QImage& image);
    // Shows the icon `name` at `size` points, drawn afresh for the pixel ratio of
    // whatever the button paints on, so it is never scaled.
    void setIcon(const QString& name, QSize size);

    // Tracking follows the pointer. Switching it off drops the hover look unless
    // stayHighlighted is set, which keeps whatever `hovered` the owner sets.
    bool trackingEnabled() const { return trackingEnabled_; }
    void enableTracking();
    void disableTracking();
    bool stayHighlighted() const { return stayHighlighted_; }
    void setStayHighlighted(bool stay) { stayHighlighted_ = stay; }

    // The colours in force for the current state (none where nothing applies).
    OptionalColor backgroundInForce() const;
    QColor borderInForce() const;
    OptionalColor titleInForce() const;
    OptionalColor imageTintInForce() const;
    // The colour the title is drawn in now.
    QColor shownTitleColor() const { return shownTitleColor_; }

    // Applies one of the four looks (radius 2, the 13-pixel system font, colours
    // from the style constants; only `cancel` keeps the border width).
    void apply(PMButtonStyle style);
    // Takes the current theme's normal and hover looks for `style`.
    void applyThemeStyle(ThemeStyle style);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Re-colours the title from the state, then the image. Subclasses that show
    // titles of their own replace it.
    virtual void updateTitle();
    void updateImageTint();
    // Checks hover against the pointer after a relayout, as the tracking rules say.
    virtual void updateTrackingAreas();

    // Background and border, then the content.
    void paintEvent(QPaintEvent* event) override;
    void paintBackground(QPainter& painter);
    // The image and the title, centred.
    virtual void paintContent(QPainter& painter);
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    OptionalColor inForce(const OptionalColor& normal, const OptionalColor& hover, const OptionalColor& disabled) const;

    OptionalColor backgroundColor_;
    OptionalColor backgroundHoverColor_;
    OptionalColor backgroundDisableColor_;
    double fadeDuration_ = 0;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    QColor borderColor_ = Qt::lightGray;
    OptionalColor borderHoverColor_;
    OptionalColor borderDisableColor_;
    double titlePadding_ = 0;
    OptionalColor titleColor_ = QColor(Qt::black);
    OptionalColor titleHoverColor_;
    OptionalColor titleDisableColor_;
    OptionalColor imageTint_;
    OptionalColor imageHoverTint_;
    OptionalColor imageDisableTint_;
    bool useLayer_ = false;
    bool clipsSubviews_ = false;
    double clickScale_ = 0;
    bool hovered_ = false;
    bool trackingEnabled_ = true;
    bool stayHighlighted_ = false;

    QImage sourceImage_;
    QImage shownImage_;
    QString iconName_;  // empty unless sourceImage_ is that icon, drawn at its ratio
    QSize iconSize_;
    QColor shownTitleColor_ = Qt::black;
};

}  // namespace plimo::app
