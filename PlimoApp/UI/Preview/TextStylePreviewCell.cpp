/*
 * Shows a text style's sample in the middle of the preview and moves it from and to the grid's
 * card during transitions. configure() keeps the asset weakly and watches it, updateText() builds
 * the document, and paintEvent() draws it in the frame that textFrame() works out afresh for each
 * paint. A transition overrides the centred place through glideFrom_, glideTo_ and glide_: prepare
 * sets them, animate runs glide_ towards 1, and finish clears glideFrom_, which gives the place
 * back to centring.
 */
#include "PlimoApp/UI/Preview/TextStylePreviewCell.hpp"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>
#include <QTextOption>

#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/BasicAnimation.hpp"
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
    // Without an asset the cell is left as it is: the earlier sample and its watch stay.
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
    // A change in another object, or one that comes after the asset is gone, is passed over.
    if (asset && asset.get() == &object) {
        updateText();
    }
}

void TextStylePreviewCell::updateText() {
    // Each call makes a new document, so the wrap mode has to be set on it again.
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
    // This lays out the document itself, even in a const method, and paintEvent() draws it with
    // that wrap. A cell 400 wide wraps at 376; one narrower than 24 wraps at 0, not at a negative
    // width.
    sample_->setTextWidth(std::max(0.0, width() - kSideRoom));
    const QSizeF used = sample_->documentLayout()->documentSize();
    return {sample_->idealWidth(), used.height()};
}

QPointF TextStylePreviewCell::centredOrigin() const {
    const QSizeF text = textSize();
    // With a cell 400 wide and text 198 wide, x is (400 - 198 - 2) / 2 = 100; the 2 is the width
    // textFrame() adds.
    return {(width() - text.width() - 2) / 2, (height() - text.height()) / 2};
}

QRectF TextStylePreviewCell::textFrame() const {
    const QSizeF text = textSize();
    QPointF origin = centredOrigin();
    if (glideFrom_) {
        const QPointF to = glideTo_.value_or(origin);
        // From (10, 20) to (110, 60) at glide 0.25 the sample stands at (35, 30). With glideTo_
        // empty the target is recomputed on each call, so it follows the cell's size.
        origin = *glideFrom_ + (to - *glideFrom_) * glide_;
    }
    return {origin, QSizeF(text.width() + 2, text.height())};
}

void TextStylePreviewCell::setGlide(double glide) {
    glide_ = glide;
    update();
}

void TextStylePreviewCell::startGlide(double duration) {
    // In step with the zoom, which runs as long on the same curve.
    AnimationEngine::shared().add(this, QStringLiteral("sampleGlide"), "glide",
                                  std::make_unique<BasicAnimation>(0.0, 1.0, duration));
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

// --- Transitions: the sample glides between the grid's card and the middle.

void TextStylePreviewCell::openingPrepare(const PreviewTransition& transition) {
    AssetPreviewCell::openingPrepare(transition);
    const auto* card = qobject_cast<const TextStyleCell*>(transition.gridCell.data());
    glideFrom_ = transition.gridFrame && card != nullptr ? card->sampleFrame().topLeft() : QPointF(0, 0);
    glideTo_.reset();
    glide_ = 0;
    update();
}

void TextStylePreviewCell::openingAnimate(const PreviewTransition& transition) {
    AssetPreviewCell::openingAnimate(transition);
    startGlide(transition.duration);
}

void TextStylePreviewCell::openingFinish(const PreviewTransition& transition) {
    AssetPreviewCell::openingFinish(transition);
    glideFrom_.reset();
    update();
}

void TextStylePreviewCell::closingPrepare(const PreviewTransition& transition) {
    AssetPreviewCell::closingPrepare(transition);
    glideFrom_ = centredOrigin();
    // Start and end are the same until closingAnimate() finds a card, so without one the sample
    // keeps the middle measured here.
    glideTo_ = glideFrom_;
    glide_ = 0;
    update();
}

void TextStylePreviewCell::closingAnimate(const PreviewTransition& transition) {
    AssetPreviewCell::closingAnimate(transition);
    const auto* card = qobject_cast<const TextStyleCell*>(transition.gridCell.data());
    if (transition.gridFrame && card != nullptr) {
        glideTo_ = card->sampleFrame().topLeft();
        startGlide(transition.duration);
    }
}

void TextStylePreviewCell::closingFinish(const PreviewTransition& transition) {
    AssetPreviewCell::closingFinish(transition);
    glideFrom_.reset();
    update();
}

}  // namespace plimo::app
