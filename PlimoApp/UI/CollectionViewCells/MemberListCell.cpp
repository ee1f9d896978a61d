/*
 * Paints the rows of a member grid and answers clicks on their e-mail addresses. paint() reads the
 * row's kind from the model and hands the row to the header, member or empty painter;
 * editorEvent() reads the kind again when a mouse button is released. Drawing and hit testing both
 * take the address's place from emailRect(), which is bounded by MemberListHeader::nameColumn(),
 * so a change to that column moves captions, text and click area together. A hit opens a menu
 * whose actions lead to copyEmail() or to openEmail(), which goes on only with what mailtoURL()
 * lets through.
 */
#include "PlimoApp/UI/CollectionViewCells/MemberListCell.hpp"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "PlimoCore/Utilities/Browser.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/ImageTint.hpp"
#include "PlimoApp/PUIKit/LabelStyle.hpp"
#include "PlimoApp/PUIKit/PaintRatio.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/UI/CollectionViewCells/MemberListHeader.hpp"

namespace plimo::app {

namespace {

// Added to the avatar's side, this puts the address 36 + 13 = 49 pixels from the row's left edge.
constexpr int kMemberTextGap = 13;
// The name's box starts at 8 and is 18 high, so the address begins right under it at 26.
constexpr int kMemberEmailTop = 26;
constexpr int kMemberEmailHeight = 16;

}  // namespace

MemberListCell::MemberListCell(QObject* parent) : QStyledItemDelegate(parent) {}

QColor MemberListCell::background(bool engaged) { return engaged ? style::lightFillColor() : QColor(Qt::white); }

// As wide as the text but not past the name column, so the blank space after a short address is
// not part of the click area. In a row at 0, 400 wide, the name column ends at 218, so an address
// starting at 49 gets at most 169. The font has to match the one paintMember() draws the address
// with, or the click area and the text drift apart.
QRect MemberListCell::emailRect(const QRect& rect, const QString& email) {
    const int left = rect.left() + kAvatarSide + kMemberTextGap;
    const int available = std::max(0, MemberListHeader::nameColumn(rect).right() + 1 - left);
    const int textWidth = QFontMetrics(systemFont(11, false)).horizontalAdvance(email);
    return {left, rect.top() + kMemberEmailTop, std::min(available, textWidth), kMemberEmailHeight};
}

bool MemberListCell::copyEmail(const QString& email) {
    const QString trimmed = email.trimmed();
    if (trimmed.isEmpty()) {
        return false;
    }
    QApplication::clipboard()->setText(trimmed);
    return true;
}

std::optional<QUrl> MemberListCell::mailtoURL(const QString& email) {
    const QString trimmed = email.trimmed();
    // The address comes from the service: anything that could add mail parameters
    // (subject, body, more recipients) or break out of the address is refused.
    static const QString kRefused = QStringLiteral("?&#\r\n");
    // Trimming comes first: a line break after the address is dropped and the address passes,
    // while one inside it is refused.
    if (trimmed.isEmpty() || !trimmed.contains(QLatin1Char('@')) ||
        std::any_of(trimmed.begin(), trimmed.end(), [](QChar c) { return kRefused.contains(c); })) {
        return std::nullopt;
    }
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // Set as a path instead of being parsed as a whole URL, so the text cannot choose the scheme.
    url.setPath(trimmed);
    if (!url.isValid() || url.scheme() != QLatin1String("mailto")) {
        return std::nullopt;
    }
    return url;
}

bool MemberListCell::openEmail(const QString& email) {
    const std::optional<QUrl> url = mailtoURL(email);
    // With no URL the && stops before the browser call, and the answer is false.
    return url && Browser::open(toStdString(url->toString(QUrl::FullyEncoded)));
}

void MemberListCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    // A row without a kindRole answer reads as 0, which is RowKind::header, so the model has to
    // answer the role for member and empty rows.
    switch (static_cast<RowKind>(index.data(kindRole).toInt())) {
    case RowKind::header: {
        // The grid lays a header row across its whole width; the column header lines up with
        // the rows, which sit inside the section's side insets.
        QRect rect = option.rect;
        // With another kind of widget, or none, the cast gives null and the header takes the row's
        // full width.
        if (const auto* grid = qobject_cast<const FlowGridView*>(option.widget)) {
            rect.adjust(grid->sectionInsets().left(), 0, -grid->sectionInsets().right(), 0);
        }
        MemberListHeader::paint(*painter, rect);
        break;
    }
    case RowKind::member: paintMember(*painter, option, index); break;
    case RowKind::empty: paintEmpty(*painter, option.rect, index.data().toString()); break;
    }
    painter->restore();
}

void MemberListCell::paintEmpty(QPainter& painter, const QRect& rect, const QString& title) {
    const double ratio = paintRatio(painter);
    const QImage image =
        tinted(iconImage(QStringLiteral("empty_search"), QSize(48, 48), ratio), style::lightIconColor());
    // The icon ends at the row's middle and the title follows below: with the centre at y = 100
    // the icon covers 52 to 99 and the title's box starts at 111.
    const QRect imageRect(rect.center().x() - 24, rect.center().y() - 48, 48, 48);
    painter.drawImage(imageRect, image);
    painter.setFont(systemFont(16, true));
    painter.setPen(style::mediumTextColor());
    painter.drawText(QRect(rect.left(), imageRect.bottom() + 12, rect.width(), 24), Qt::AlignCenter, title);
}

void MemberListCell::paintMember(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) {
    const QRect rect = option.rect;
    const bool engaged =
        option.state.testFlag(QStyle::State_Selected) || option.state.testFlag(QStyle::State_MouseOver);
    painter.fillRect(rect, background(engaged));
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect avatarRect(rect.left(), rect.top() + (rect.height() - kAvatarSide) / 2, kAvatarSide, kAvatarSide);
    const QImage avatar = index.data(avatarRole).value<QImage>();
    if (!avatar.isNull()) {
        QPainterPath circle;
        circle.addEllipse(QRectF(avatarRect));
        // The circular clip has its own save and restore; without them the texts and the line
        // drawn later would be cut to the avatar's circle.
        painter.save();
        painter.setClipPath(circle);
        painter.drawImage(avatarRect, avatar);
        painter.restore();
    } else {
        const double ratio = paintRatio(painter);
        painter.drawImage(avatarRect, iconImage(QStringLiteral("placeholder_user"), avatarRect.size(), ratio));
    }
    const int textLeft = avatarRect.right() + kMemberTextGap;
    const QRect name = MemberListHeader::nameColumn(rect);
    const int textWidth = std::max(0, name.right() + 1 - textLeft);
    painter.setFont(systemFont(13, true));
    painter.setPen(style::darkTextColor());
    // fontMetrics() measures with the painter's current font, so setFont() has to come before the
    // text is shortened.
    painter.drawText(QRect(textLeft, rect.top() + 8, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, textWidth));
    const QString email = index.data(emailRole).toString();
    painter.setFont(systemFont(11, false));
    painter.setPen(style::mediumTextColor());
    painter.drawText(emailRect(rect, email), Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(email, Qt::ElideRight, textWidth));
    painter.setFont(systemFont(13, false));
    painter.drawText(MemberListHeader::roleColumn(rect), Qt::AlignLeft | Qt::AlignVCenter,
                     index.data(roleRole).toString());
    // Lies below the row's own rect: for a row from y = 100 to 149 the line is at 155. It needs a
    // gap of at least 6 pixels between rows, or the next row's background can cover it.
    painter.fillRect(QRect(rect.left(), rect.bottom() + 6, rect.width(), 1), style::lineColor());
}

bool MemberListCell::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<RowKind>(index.data(kindRole).toInt()) == RowKind::member) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QString email = index.data(emailRole).toString();
        if (mouse->button() == Qt::LeftButton && emailRect(option.rect, email).contains(mouse->position().toPoint())) {
            // The delegate's parent is expected to be the view; with another parent, or none, the
            // menu is made without a parent widget.
            auto* view = qobject_cast<QAbstractItemView*>(parent());
            QWidget* host = view != nullptr ? view->viewport() : nullptr;
            showEmailMenu(email, mouse->globalPosition().toPoint(), host);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

void MemberListCell::showEmailMenu(const QString& email, const QPoint& globalPoint, QWidget* parent) {
    // popup() returns at once and the menu outlives this call, so the actions hold their own copy
    // of the address. The menu deletes itself on closing, which also sets the QPointer shownMenu_
    // to null.
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Copy Email"), menu, [email] { copyEmail(email); });
    menu->addAction(QStringLiteral("Open in Mail"), menu, [email] { openEmail(email); });
    shownMenu_ = menu;
    menu->popup(globalPoint);
}

}  // namespace plimo::app
