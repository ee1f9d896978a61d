// The preview cell of everything image-like: raster files, EPS, Sketch layers,
// symbols and styles, colours, unknown types and items without an asset. It shows
// the image store's preview at the preview's pixel size, fading in over light grey;
// a colour as a full swatch with its value written over it (over a checkerboard for
// translucent colours); or a grey message: "Downloading..." while the file is not
// here, "Preview unavailable" when there is nothing to show. A late preview for an
// item or asset no longer shown is dropped; configuring the same item again keeps
// what is shown. Painting follows the screen's pixel ratio as it changes, without
// asking for the preview again. GUI thread only.
#pragma once

#include <QColor>
#include <QString>

#include "PlimoApp/PUIKit/ImageLayer.hpp"
#include "PlimoApp/UI/Preview/AssetPreviewCell.hpp"

namespace plimo::app {

class ImagePreviewCell : public AssetPreviewCell {
    Q_OBJECT

public:
    static constexpr double kFadeDuration = 0.2;
    static constexpr int kLabelPointSize = 30;

    explicit ImagePreviewCell(QWidget* parent = nullptr);
    ~ImagePreviewCell() override;

    void configure(const std::shared_ptr<Item>& item) override;
    void aboutToDisplay() override;

    // Chooses the swatch, the cleared background or a message for the shown item.
    void updateStatus();
    // Asks the image store for the preview at the preview's pixel size (not for a
    // colour, an unknown type or nothing).
    void loadPreview();

    const ImageLayer& imageLayer() const { return imageLayer_; }
    QRectF imageFrame() const { return imageLayer_.frame(); }
    // The text over the picture: a message or a colour's value; empty when hidden.
    QString label() const { return labelShown_ ? label_ : QString(); }
    QColor labelColor() const { return labelColor_; }
    QColor imageBackground() const { return imageBackground_; }
    // How many previews were asked for (a pixel-ratio change asks for none).
    int previewRequests() const { return previewRequests_; }

    void openingPrepare(const PreviewTransition& transition) override;
    void openingAnimate(const PreviewTransition& transition) override;
    void openingFinish(const PreviewTransition& transition) override;
    void closingAnimate(const PreviewTransition& transition) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Background { clear, white, checkerboard };
    void showMessage(const QString& text);
    void layoutImageLayer();

    ImageLayer imageLayer_;
    QString label_;
    bool labelShown_ = false;
    double labelOpacity_ = 0.8;
    QColor labelColor_;
    QColor imageBackground_;
    Background background_ = Background::clear;
    unsigned generation_ = 0;
    int previewRequests_ = 0;
};

}  // namespace plimo::app
