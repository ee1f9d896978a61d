// The rows of a space's members page, as the grid's item delegate: the column
// header (MemberListHeader), one painted row per member (round avatar, bold name,
// e-mail, role) and the empty state. A member row's background turns white 0.98
// while it is engaged (selected, or under the pointer).
//
// The e-mail is a hit region: a click on it opens "Copy Email" and "Open in Mail".
// Copying writes the trimmed address as plain text; mail opens only a mailto: address
// built from an address that holds an "@" and no "?", "&" or line break, so text from
// the service can never add parameters or reach another scheme. GUI thread only.
#pragma once

#include <QMenu>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QUrl>
#include <optional>

class QMenu;

namespace plimo::app {

class MemberListCell : public QStyledItemDelegate {
    Q_OBJECT

public:
    // What the model answers for each row.
    enum Role { kindRole = Qt::UserRole + 1, emailRole, roleRole, avatarRole };
    enum class RowKind { header, member, empty };

    static constexpr int kAvatarSide = 36;

    explicit MemberListCell(QObject* parent = nullptr);

    // The row's background: white 0.98 while engaged, else white.
    static QColor background(bool engaged);
    // Where the e-mail `email` is drawn (and clicked) in a member row `rect`.
    static QRect emailRect(const QRect& rect, const QString& email);
    // Puts the trimmed address on the clipboard; false (nothing written) when blank.
    static bool copyEmail(const QString& email);
    // The mailto: address of `email` trimmed; none when it is blank, holds no "@",
    // or holds "?", "&", "#" or a line break.
    static std::optional<QUrl> mailtoURL(const QString& email);
    // Opens mailtoURL() in the desktop's mail program; false when there is none.
    static bool openEmail(const QString& email);

    // The e-mail menu opened last, while it is open.
    QMenu* shownMenu() const { return shownMenu_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    static void paintMember(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index);
    static void paintEmpty(QPainter& painter, const QRect& rect, const QString& title);
    void showEmailMenu(const QString& email, const QPoint& globalPoint, QWidget* parent);

    QPointer<QMenu> shownMenu_;
};

}  // namespace plimo::app
