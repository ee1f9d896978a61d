#include "PlimoApp/UI/Preview/TextStylePreviewCell.hpp"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>
#include <QTextOption>

#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoApp/UI/CollectionViewCells/CellText.hpp"
#include "PlimoApp/UI/CollectionViewCells/TextStyleCell.hpp"

namespace plimo::app {
namespace {

constexpr double kStyleSampleWhite = 0.16;

}  // namespace

TextStylePreviewCell::TextStylePreviewCell(QWidget* parent) : AssetPreviewCell(parent) {
    setObjectName(QStringLiteral("textStylePreviewCell"));
}

TextStylePreviewCell::~TextStylePreviewCell() = default;

void TextStylePreviewCell::configure(const std::shared_ptr<Item>& item) {
    const std::shared_ptr<Asset> asset = item ? item->asset() : nullptr;
    if (!asset) {
        return;
    }
    // The item is kept for the preview's markers; the asset is what is watched, and
    // only the asset shown now (watching it replaces the watch of the one before).
    AssetPreviewCell::configure(item);
    asset_ = asset;
    watch(asset, {"isDownloaded", "updatedAt", "fileUpdatedAt"});
    updateText();
}

void TextStylePreviewCell::objectDidChange(ObservableManagedObject& object) {
    const std::shared_ptr<Asset> asset = asset_.lock();
    if (asset && asset.get() == &object) {
        updateText();
    }
}

void TextStylePreviewCell::updateText() {
    sample_ = TextStyleCell::sampleDocument(asset_.lock());
    // The grid's card cuts the sample at its line's end; here it wraps.
    QTextOption option = sample_->defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    sample_->setDefaultTextOption(option);
    ++renders_;
    update();
}

QString TextStylePreviewCell::sampleText() const { return sample_ ? sample_->toPlainText() : QString(); }

QSizeF TextStylePreviewCell::textSize() const {
    if (!sample_) {
        return {100, 100};
    }
    sample_->setTextWidth(std::max(0.0, width() - kSideRoom));
    const QSizeF used = sample_->documentLayout()->documentSize();
    return {sample_->idealWidth(), used.height()};
}

QRectF TextStylePreviewCell::textFrame() const {
    const QSizeF text = textSize();
    const QSizeF shown(text.width() + 2, text.height());
    const QPointF origin =
        transitionOrigin_.value_or(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2));
    return {origin, shown};
}

void TextStylePreviewCell::resizeEvent(QResizeEvent* event) {
    AssetPreviewCell::resizeEvent(event);
    update();  // the sample wraps again at the new width
}

void TextStylePreviewCell::paintEvent(QPaintEvent*) {
    if (!sample_) {
        return;
    }
    QPainter painter(this);
    paintCellText(painter, *sample_, textFrame(), kStyleSampleWhite);
}

// --- Transitions: the sample starts where the grid's card shows it.

void TextStylePreviewCell::openingPrepare(const PreviewTransition& transition) {
    AssetPreviewCell::openingPrepare(transition);
    if (transition.gridFrame) {
        transitionOrigin_ = QPointF(12, 12);
    }
    update();
}

void TextStylePreviewCell::openingFinish(const PreviewTransition& transition) {
    AssetPreviewCell::openingFinish(transition);
    transitionOrigin_.reset();
    update();
}

void TextStylePreviewCell::closingAnimate(const PreviewTransition& transition) {
    AssetPreviewCell::closingAnimate(transition);
    if (transition.gridFrame && dynamic_cast<TextStyleCell*>(transition.gridCell) != nullptr) {
        transitionOrigin_ = QPointF(12, 12);
        update();
    }
}

}  // namespace plimo::app
