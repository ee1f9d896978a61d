/*
 * Lays the current styled title out as a text document and uses that document for both the size
 * hint and the painting, so the two agree. setAttrTitle() and the hover change both go through
 * show(), which builds a new document and asks for layout and a repaint. Until a first title
 * arrives there is no document, and the base button measures and paints.
 */
#include "PlimoApp/PUIKit/AttributedButton.hpp"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <cmath>

#include "PlimoApp/Extensions/StyledTextConversion.hpp"

namespace plimo::app {

AttributedButton::AttributedButton(QWidget* parent) : VQButton(parent) {}

AttributedButton::~AttributedButton() = default;

void AttributedButton::setAttrTitle(std::optional<StyledText> title) {
    attrTitle_ = std::move(title);
    show(attrTitle_);
}

void AttributedButton::setHovered(bool hovered) {
    // The base's re-colouring is empty here, so only the title swap remains.
    VQButton::setHovered(hovered);
    show(hovered ? attrTitleHover_ : attrTitle_);
}

void AttributedButton::show(const std::optional<StyledText>& title) {
    if (!title) {
        return;  // the title shown stays
    }
    shown_ = title;
    document_ = toTextDocument(*title);
    // QTextDocument surrounds its text with a margin by default, which would make sizeHint()
    // larger than the text.
    document_->setDocumentMargin(0);
    updateGeometry();
    update();
}

void AttributedButton::updateTitle() { updateImageTint(); }

QSize AttributedButton::sizeHint() const {
    if (!document_) {
        return VQButton::sizeHint();
    }
    const QSizeF size = document_->size();
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

void AttributedButton::paintContent(QPainter& painter) {
    if (!document_) {
        VQButton::paintContent(painter);
        return;
    }
    const QSizeF size = document_->size();
    painter.save();
    // Centres the text: 80 wide in a 100 wide button starts at 10. Text larger than the button
    // gets a negative offset and overhangs both sides equally.
    painter.translate((width() - size.width()) / 2, (height() - size.height()) / 2);
    document_->drawContents(&painter);
    painter.restore();
}

}  // namespace plimo::app
