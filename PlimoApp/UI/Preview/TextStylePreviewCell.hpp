// The preview cell of text styles: the framework's sample sentence in the style,
// word-wrapped at the cell's width less 24 and centred, or "Error" when the asset
// gives no preview. The sample is set again when the asset's "isDownloaded",
// "updatedAt" or "fileUpdatedAt" changes; the cell watches only the asset it shows
// now. It keeps the item too, so the preview's markers follow it. The transitions
// carry the sample between the grid's card and the preview: it glides from the
// card's sample to the middle of the preview while the cell zooms open, and back
// onto the card as it closes (it stays put when there is no card to go to).
// GUI thread only.
#pragma once

#include <QPointF>
#include <QSizeF>
#include <memory>
#include <optional>

#include "PlimoApp/UI/Preview/AssetPreviewCell.hpp"

class QTextDocument;

namespace plimo {
class Asset;
}

namespace plimo::app {

class TextStylePreviewCell : public AssetPreviewCell {
    Q_OBJECT
    Q_PROPERTY(double glide READ glide WRITE setGlide)

public:
    static constexpr double kSideRoom = 24;  // the sample wraps this much narrower than the cell

    explicit TextStylePreviewCell(QWidget* parent = nullptr);
    ~TextStylePreviewCell() override;

    void configure(const std::shared_ptr<Item>& item) override;
    void updateText();
    // The sample's laid-out size at the cell's width less 24 (100 × 100 without one).
    QSizeF textSize() const;
    // Where the sample is drawn: its size plus 2 wide, centred.
    QRectF textFrame() const;
    const QTextDocument* sample() const { return sample_.get(); }
    QString sampleText() const;
    int renderCount() const { return renders_; }

    // How far the sample has glided between its two places during a transition,
    // from 0 to 1.
    double glide() const { return glide_; }
    void setGlide(double glide);

    void openingPrepare(const PreviewTransition& transition) override;
    void openingAnimate(const PreviewTransition& transition) override;
    void openingFinish(const PreviewTransition& transition) override;
    void closingPrepare(const PreviewTransition& transition) override;
    void closingAnimate(const PreviewTransition& transition) override;
    void closingFinish(const PreviewTransition& transition) override;

protected:
    void objectDidChange(ObservableManagedObject& object) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::weak_ptr<Asset> asset_;
    std::unique_ptr<QTextDocument> sample_;
    QPointF centredOrigin() const;
    void startGlide(double duration);

    // While a transition moves the sample: where it starts and where it ends (none:
    // the middle of the cell as it is sized then).
    std::optional<QPointF> glideFrom_;
    std::optional<QPointF> glideTo_;
    double glide_ = 0;
    int renders_ = 0;
};

}  // namespace plimo::app
