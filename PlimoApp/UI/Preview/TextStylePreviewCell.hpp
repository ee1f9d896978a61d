// The preview cell of text styles: the framework's sample sentence in the style,
// word-wrapped at the cell's width less 24 and centred, or "Error" when the asset
// gives no preview. The sample is set again when the asset's "isDownloaded",
// "updatedAt" or "fileUpdatedAt" changes; the cell watches only the asset it shows
// now. It keeps the item too, so the preview's markers follow it. The transitions
// carry a copy of the sample between the grid's card and the preview. GUI thread only.
#pragma once

#include <QSizeF>
#include <memory>

#include "PlimoApp/UI/Preview/AssetPreviewCell.hpp"

class QTextDocument;

namespace plimo {
class Asset;
}

namespace plimo::app {

class TextStylePreviewCell : public AssetPreviewCell {
    Q_OBJECT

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

    void openingPrepare(const PreviewTransition& transition) override;
    void openingFinish(const PreviewTransition& transition) override;
    void closingAnimate(const PreviewTransition& transition) override;

protected:
    void objectDidChange(ObservableManagedObject& object) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::weak_ptr<Asset> asset_;
    std::unique_ptr<QTextDocument> sample_;
    std::optional<QPointF> transitionOrigin_;  // the copy's place while a transition moves it
    int renders_ = 0;
};

}  // namespace plimo::app
