/*
 * Turns a list of badges into a row of small images and maps a point back to the badge under it.
 * Painting and hit testing derive tile positions from the same origin and pitch, so both must
 * change together. Images come from a map filled on demand, which replacing the list leaves
 * untouched, so a badge that returns reuses its image.
 */
#include "PlimoApp/UI/CollectionViewCells/BadgeStack.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QString>

#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"

namespace plimo::app {

namespace {
constexpr double kBadgeCornerRadius = 2;
}  // namespace

bool BadgeStack::setBadges(std::vector<Badge> badges) {
    // The comparison is ordered, so the same badges in another sequence count as a change.
    if (badges == badges_) {
        return false;
    }
    badges_ = std::move(badges);
    return true;
}

QRectF BadgeStack::frame() const {
    // The width includes the gap after the last tile: two badges give 36 by 16, though the second
    // tile ends at 34.
    return {origin_, QSizeF(kTilePitch * static_cast<double>(badges_.size()), kTileSide)};
}

std::optional<BadgeStack::Badge> BadgeStack::badge(const QPointF& point) const {
    if (hidden_ || !frame().contains(point)) {
        return std::nullopt;
    }
    const QPointF local = point - origin_;
    for (std::size_t i = 0; i < badges_.size(); ++i) {
        // With the origin at 2, 2, a point at x = 21 is 19 locally and falls in the second tile
        // (18 to 34); x = 19 is 17 locally and hits nothing.
        if (QRectF(kTilePitch * static_cast<double>(i), 0, kTileSide, kTileSide).contains(local)) {
            return badges_[i];
        }
    }
    return std::nullopt;
}

const QImage& BadgeStack::tile(const Badge& badge, double ratio) {
    auto found = tiles_.find({badge, ratio});
    if (found == tiles_.end()) {
        // Map nodes stay put when others are added, so the returned reference survives later
        // insertions.
        found = tiles_.emplace(std::pair(badge, ratio), makeTile(badge, ratio)).first;
    }
    return found->second;
}

QImage BadgeStack::makeTile(const Badge& badge, double ratio) {
    QColor background = style::translucentFillColor();
    QString art;
    switch (badge.kind) {
    case Badge::Kind::error:
        background = style::errorColor();
        art = QStringLiteral("badge_error");
        break;
    case Badge::Kind::uploading: art = QStringLiteral("badge_uploading"); break;
    case Badge::Kind::type: art = QString::fromUtf8(plimo::badge(badge.type).value_or(std::string_view())); break;
    }
    const QSize side(static_cast<int>(kTileSide), static_cast<int>(kTileSide));
    QImage tile(side * ratio, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so drawing below is in points: at ratio 2 the image is 32
    // pixels wide but still drawn on as 16.
    tile.setDevicePixelRatio(ratio);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(side)), kBadgeCornerRadius, kBadgeCornerRadius);
    // The clip also cuts the icon to the rounded corners, not just the fill.
    painter.setClipPath(rounded);
    painter.fillPath(rounded, background);
    if (!art.isEmpty()) {
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(side)), iconImage(art, side, ratio));
    }
    return tile;
}

void BadgeStack::paint(QPainter& painter, double ratio) {
    if (hidden_) {
        return;
    }
    for (std::size_t i = 0; i < badges_.size(); ++i) {
        const QPointF at = origin_ + QPointF(kTilePitch * static_cast<double>(i), 0);
        painter.drawImage(QRectF(at, QSizeF(kTileSide, kTileSide)), tile(badges_[i], ratio));
    }
}

}  // namespace plimo::app
