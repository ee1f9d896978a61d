// Shows one picture in a frame of its host, either stretched to the frame or
// covering it (aspect kept, the overflow cut off). A change of picture can
// cross-fade over 0.2 s; nothing else animates, and nothing animates by itself.
// Like the icon layer it is no widget: the host sets the frame, repaints on
// changed() and calls paint(). GUI thread only.
#pragma once

#include <QImage>
#include <QObject>
#include <QRectF>
#include <optional>

class QPainter;

namespace plimo::app {

class ImageLayer : public QObject {
    Q_OBJECT
    Q_PROPERTY(double fadeProgress READ fadeProgress WRITE setFadeProgress)

public:
    static constexpr double kFadeDuration = 0.2;

    explicit ImageLayer(QObject* parent = nullptr);

    const QImage& image() const { return image_; }
    bool cover() const { return cover_; }
    // Replaces the picture and the cover flag; with `animated` the old picture
    // fades into the new one, otherwise the new one shows at once (none: empty).
    void setImage(const QImage& image, bool cover, bool animated);

    // The address of the picture shown, kept for the owner; the layer never reads it.
    std::optional<QString> imageURL;

    QRectF frame() const { return frame_; }
    void setFrame(const QRectF& frame);

    double fadeProgress() const { return fadeProgress_; }  // 1 when no fade runs
    void setFadeProgress(double progress);

    void paint(QPainter& painter) const;

signals:
    void changed();

private:
    void paintImage(QPainter& painter, const QImage& image, double opacity) const;

    QImage image_;
    QImage previous_;  // fading out
    bool cover_ = false;
    QRectF frame_;
    double fadeProgress_ = 1;
};

}  // namespace plimo::app
