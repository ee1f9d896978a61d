// The kit's image view: a picture shown centred (scaled down when larger than
// the view) inside an anti-aliased rounded outline, over an optional background,
// with an optional tint. It can show a picture by address, loaded through an
// image source (the shared VQImageStore unless told otherwise) and prepared off
// the GUI thread at the view's size times its device pixel ratio. An icon set by
// name is drawn for the ratio of whatever the view paints on, so it is never scaled.
//
// The tint is applied once per change of tintColor, at the next paint: an image
// set later shows untinted until the tint is set again. The view never accepts a
// drop. GUI thread only.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "PlimoApp/PUIKit/ImageLoading.hpp"

namespace plimo::app {

class VQImageView : public QWidget {
    Q_OBJECT

public:
    explicit VQImageView(QWidget* parent = nullptr);

    const QImage& image() const { return image_; }
    // Shows `image` as it is; forgets an icon set by setIcon().
    void setImage(const QImage& image);
    // Shows the icon `name` at `size` points. Each paint on a device of another pixel
    // ratio than the last (a window moved to another screen, a render into a 2x image)
    // draws the icon afresh at that ratio, tinted again with the tint colour.
    void setIcon(const QString& name, QSize size);

    std::optional<QColor> tintColor() const { return tintColor_; }
    void setTintColor(std::optional<QColor> color);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    std::optional<QColor> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<QColor> color);
    // Clips the children to the outline too (an aliased mask).
    bool clipsSubviews() const { return clipsSubviews_; }
    void setClipsSubviews(bool clips);

    // The source of pictures by address; null: VQImageStore::shared(). Not owned.
    void setImageSource(ImageLoading* source) { source_ = source; }

    // The address last asked for.
    const std::optional<QString>& imageURL() const { return imageURL_; }
    // Forgets the address: a result still on its way for it is dropped.
    void clearImageURL() { imageURL_.reset(); }
    // Shows the picture at `url`: cropped to fill the view with `fill`, else fitted
    // into it. A result for an address the view no longer shows is dropped, and so
    // is a prepared picture whose address has changed meanwhile. With a
    // completion, the completion gets the result instead and the view stays as it
    // is. Text that is no fetchable address completes with `unknown`.
    void setImage(const QString& url, bool fill, ImageLoading::Completion completion = {});
    // What setImage(url, ...) does with a result for the current address.
    void applyImageResult(const ImageResult& result, bool fill, const ImageLoading::Completion& completion);

    // The rounded outline of the view.
    QPainterPath shapePath() const;

signals:
    // A prepared picture was set (for tests and owners that wait for it).
    void imagePrepared();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateMask();

    QImage image_;
    QString iconName_;  // empty unless image_ is that icon, drawn at image_'s ratio
    QSize iconSize_;
    QImage otherRatioIcon_;  // the icon as last drawn and tinted for another ratio; null when stale
    std::optional<QColor> tintColor_;
    bool needsImageUpdate_ = true;
    double cornerRadius_ = 0;
    std::optional<QColor> backgroundColor_;
    bool clipsSubviews_ = false;
    ImageLoading* source_ = nullptr;
    std::optional<QString> imageURL_;
    std::uint64_t preparation_ = 0;  // the latest preparation; older ones are dropped
};

}  // namespace plimo::app
