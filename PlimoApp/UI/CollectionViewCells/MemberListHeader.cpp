/*
 * Splits a row's width into a name and a role column and paints the two captions into them.
 * MemberListCell places its rows' text with the same column functions, which keeps values under
 * their captions.
 */
#include "PlimoApp/UI/CollectionViewCells/MemberListHeader.hpp"

#include <QPainter>
#include <algorithm>

#include "PlimoApp/PUIKit/StyleConstants.hpp"

namespace plimo::app {

QRect MemberListHeader::nameColumn(const QRect& rect) {
    // name + 46 + 0.6 × name fills the width inside the two 12-point insets.
    const int nameWidth = std::max(0, static_cast<int>((rect.width() - 2 * kSideInset - kColumnGap) / 1.6));
    return {rect.left() + kSideInset, rect.top(), nameWidth, rect.height()};
}

// In a rect at 0, 400 wide, the name column is (400 - 24 - 46) / 1.6 = 206 wide and ends at 217;
// the role column runs from 264 to 387.
QRect MemberListHeader::roleColumn(const QRect& rect) {
    const QRect name = nameColumn(rect);
    const int left = name.right() + 1 + kColumnGap;
    return {left, rect.top(), std::max(0, rect.right() + 1 - kSideInset - left), rect.height()};
}

void MemberListHeader::paint(QPainter& painter, const QRect& rect) {
    painter.save();
    painter.fillRect(rect, style::overlayColor());
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), style::fillColor());
    QFont font = style::defaultBoldFont();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(style::mediumTextColor());
    painter.drawText(nameColumn(rect), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Name"));
    painter.drawText(roleColumn(rect), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Role"));
    painter.restore();
}

}  // namespace plimo::app
