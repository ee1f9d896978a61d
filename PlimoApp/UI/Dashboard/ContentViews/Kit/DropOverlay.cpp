/*
 * Shows the verdict on a drop as a picture, two labels and a painted frame. The methods that give
 * a verdict set allowed_ first, then call updateContent(), which swaps the picture and shows or
 * hides the labels; a refusal sets its texts last. layoutContent() places the children from the
 * current size, and runs again after a new verdict, new texts or a resize. The frame is painted
 * from the outline that resizeEvent() keeps.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/DropOverlay.hpp"

#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

#include "PlimoCore/Models/Accounts/KitRole.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/General/LifecycleStatus.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/LabelStyle.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"

namespace plimo::app {

namespace {

constexpr int kDropImageLift = 60;  // the refusal picture's centre sits this far above the overlay's
constexpr int kDropLabelSide = 12;

// The explicit hide() keeps the label hidden when its parent is shown, until updateContent() makes
// it visible for a refusal.
QLabel* makeDropOverlayLabel(QWidget* parent, int pixelSize, bool bold) {
    // Both lines stay the medium grey: white text on the near-white panel would not read.
    QLabel* label = makeTextLabel(parent, pixelSize, bold, style::mediumTextColor());
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->hide();
    return label;
}

}  // namespace

DropOverlay::DropOverlay(QWidget* parent)
    : QWidget(parent),
      titleLabel_(makeDropOverlayLabel(this, 16, true)),
      detailLabel_(makeDropOverlayLabel(this, 13, false)),
      imageView_(new VQImageView(this)) {
    setObjectName(QStringLiteral("dropOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    imageView_->setTintColor(style::lightIconColor());
    imageView_->setFixedSize(kImageWidth, kImageHeight);
    imageView_->setAcceptDrops(false);
    imageView_->hide();
    // Qt holds back the resize event of a hidden widget until just before it is shown, so the
    // outline is first computed then. At this size it would be 68 × 68.
    resize(100, 100);
}

void DropOverlay::updateContent() {
    // Must be set before layoutContent() below, which returns at once without it.
    hasContent_ = true;
    const double ratio = devicePixelRatioF();
    const QString picture = allowed_ ? QStringLiteral("drop_zone_allowed") : QStringLiteral("drop_zone_denied");
    imageView_->setImage(iconImage(picture, QSize(kImageWidth, kImageHeight), ratio));
    imageView_->setTintColor(style::lightIconColor());  // re-tints the new picture
    imageView_->show();
    titleLabel_->setVisible(!allowed_);
    detailLabel_->setVisible(!allowed_);
    if (allowed_) {
        showsBorder_ = true;
    }
    // On a refusal the labels still hold the previous texts here; setTexts() lays them out again
    // with the new ones.
    layoutContent();
    update();
}

void DropOverlay::setTexts(const QString& title, const QString& detail) {
    titleLabel_->setText(title);
    detailLabel_->setText(detail);
    layoutContent();
}

void DropOverlay::configure(const std::shared_ptr<ScopeKit>& kit) {
    if (!kit) {
        showNoKitMessage();
        return;
    }
    // Access is checked before the permission, so a kit the user cannot open is refused as
    // unavailable whatever its permissions say. An allowed verdict leaves the old texts in place,
    // as the labels are hidden.
    if (isAccessible(kit->joinStatus())) {
        allowed_ = kit->can(ScopeKit::Permission::editContent);
        updateContent();
        if (!allowed_) {
            setTexts(QStringLiteral("You Don't Have\nPermission").toUpper(),
                     QStringLiteral("Ask a kit admin to update\nyour permission for this Kit"));
        }
        return;
    }
    allowed_ = false;
    updateContent();
    setTexts(QStringLiteral("Kit unavailable").toUpper(), QStringLiteral("You do not have access to this Kit"));
}

void DropOverlay::showNoKitMessage() {
    allowed_ = false;
    updateContent();
    setTexts(QStringLiteral("You can't do that here"), QStringLiteral("Open a Kit then try again"));
}

void DropOverlay::showRefusal(const QString& title, const QString& detail) {
    allowed_ = false;
    updateContent();
    setTexts(title, detail);
}

void DropOverlay::layoutContent() {
    if (!hasContent_) {
        return;
    }
    const QPoint centre = rect().center();
    if (allowed_) {
        // rect().center() rounds down for even sizes, and the added 1 makes up for it: in 400 ×
        // 300 the centre is (199, 149) and the picture lands at (110, 105), with equal margins on
        // both sides.
        imageView_->move(centre.x() - kImageWidth / 2 + 1, centre.y() - kImageHeight / 2 + 1);
        return;
    }
    // For a height of 300 the picture's centre is at 90 and its top at 45. Its bottom() is 134,
    // the last row inside it, so the title starts at 134 + 1 + 8 = 143.
    const int imageCentreY = height() / 2 - kDropImageLift;
    imageView_->move((width() - kImageWidth) / 2, imageCentreY - kImageHeight / 2);
    const int labelWidth = std::max(0, width() - 2 * kDropLabelSide);
    const int titleTop = imageView_->geometry().bottom() + 1 + 8;
    // heightForWidth() answers -1 where a widget has no such height, so both heights are held at 0
    // or more before they are used.
    const int titleHeight = titleLabel_->heightForWidth(labelWidth);
    titleLabel_->setGeometry(kDropLabelSide, titleTop, labelWidth, std::max(0, titleHeight));
    const int detailHeight = detailLabel_->heightForWidth(labelWidth);
    detailLabel_->setGeometry(kDropLabelSide, titleTop + std::max(0, titleHeight) + 2, labelWidth,
                              std::max(0, detailHeight));
}

void DropOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QRectF inset = QRectF(rect()).adjusted(kBorderInset, kBorderInset, -kBorderInset, -kBorderInset);
    if (inset.width() > 6 && inset.height() > 6) {
        borderRect_ = inset;
    }
    layoutContent();
}

void DropOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor veil(Qt::white);
    veil.setAlphaF(0.98f);
    painter.fillRect(rect(), veil);
    if (showsBorder_ && borderRect_) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(style::lightIconColor(), 1);
        pen.setDashPattern({5, 5});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A pen 1 wide is centred on its path, so moving the path in by half keeps the stroke
        // inside the outline: an edge at 16 is drawn along 16.5.
        painter.drawRoundedRect(borderRect_->adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
}

}  // namespace plimo::app
