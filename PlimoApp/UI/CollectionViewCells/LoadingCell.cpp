#include "PlimoApp/UI/CollectionViewCells/LoadingCell.hpp"

#include <QPainter>

#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/PUIKit/PlimoTheme.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"
#include "PlimoApp/PUIKit/VQProgressLayer.hpp"

namespace plimo::app {

LoadingCell::LoadingCell(QObject* parent) : CollectionCell(parent), loader_(new VQProgressLayer(nullptr)) {
    loader_->setIndeterminateIndicatorSize(kIndicatorSize);
    loader_->setLineWidth(kLineWidth, false);
    // Stopping ends the spin itself (a hidden ring would keep turning and repainting
    // the grid); the cell draws no ring while it is not displayed.
    loader_->setHidesWhenStopped(false);
}

LoadingCell::~LoadingCell() = default;

void LoadingCell::registerIn(CellDelegate& delegate) { delegate.registerClass<LoadingCell>(kReuseIdentifier); }

void LoadingCell::setLoaderSize(const QSizeF& size) {
    loaderSize_ = size;
    setNeedsDisplay();
}

QRectF LoadingCell::loaderFrame() const {
    const double width = loaderSize_.width() > 0 ? loaderSize_.width() : kDefaultSide;
    const double height = loaderSize_.height() > 0 ? loaderSize_.height() : kDefaultSide;
    const QRectF bounds = this->bounds();
    return {bounds.center().x() - width / 2, bounds.center().y() - height / 2, width, height};
}

void LoadingCell::ensureLoader() {
    FlowGridView* grid = collectionView();
    QWidget* host = grid != nullptr ? grid->viewport() : nullptr;
    if (host == nullptr) {
        return;
    }
    // The layer repaints its host; a new one for the grid, out of the host's
    // children so that it lives as long as this cell.
    auto loader = std::make_unique<VQProgressLayer>(host);
    loader->setParent(nullptr);
    loader->setIndeterminateIndicatorSize(kIndicatorSize);
    loader->setLineWidth(kLineWidth, false);
    loader->setHidesWhenStopped(false);
    loader_ = std::move(loader);
}

void LoadingCell::didDisplay() {
    ensureLoader();
    loader_->setIndeterminateTint(ThemeManager::shared().current()->primaryColor());
    // Started without the unfolding: a ring that does not hide when stopped keeps
    // its arc's extent on an animated start, which for a new ring is none.
    loader_->startAnimating(false);
    displayed_ = true;
    setNeedsDisplay();
}

void LoadingCell::prepareForReuse() {
    loader_->stopAnimating(false);
    displayed_ = false;
    CollectionCell::prepareForReuse();
}

void LoadingCell::paint(QPainter& painter) {
    if (!displayed_) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    loader_->paint(painter, loaderFrame());
}

}  // namespace plimo::app
