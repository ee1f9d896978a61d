// The column header over a space's member rows: "Name" and "Role", bold 11-point
// grey captions on a near-white bar with a light bottom border. The name caption
// starts 12 from the left and the role caption ends 12 from the right; the role
// column is 0.6 times as wide as the name column, 46 points after it. Painted by the
// members page's row delegate. GUI thread only.
#pragma once

#include <QRect>

class QPainter;

namespace plimo::app {

class MemberListHeader {
public:
    static constexpr int kSideInset = 12;
    static constexpr int kColumnGap = 46;

    // The two captions' columns in a header `rect`.
    static QRect nameColumn(const QRect& rect);
    static QRect roleColumn(const QRect& rect);
    static void paint(QPainter& painter, const QRect& rect);
};

}  // namespace plimo::app
