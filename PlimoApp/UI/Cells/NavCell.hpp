// The row of the dashboard's left navigator, as an item delegate: a 40-point icon
// 3 points below the top of a centred block, with a one-line 9-point caption
// overlapping the icon's bottom by 2 points. While the pointer is over the row
// (its highlighted state) icon and caption take the current theme's primary
// colour; otherwise the caption is white 0.6 and the icon white 0.16. The selected
// state does not change the look. The model gives the caption as the display
// text and the icon's image name under iconNameRole. GUI thread only.
#pragma once

#include <QColor>
#include <QRect>
#include <QStyledItemDelegate>

namespace plimo::app {

class NavCell : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int iconNameRole = Qt::UserRole + 40;
    static constexpr int kIconSide = 40;
    static constexpr int kCaptionHeight = 12;

    explicit NavCell(QObject* parent = nullptr);

    struct Layout {
        QRect icon;
        QRect caption;
    };
    // Where icon and caption lie in a row `cell`.
    static Layout layout(const QRect& cell);
    // The icon's tint and the caption's colour in either state.
    static QColor iconColor(bool highlighted);
    static QColor captionColor(bool highlighted);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace plimo::app
