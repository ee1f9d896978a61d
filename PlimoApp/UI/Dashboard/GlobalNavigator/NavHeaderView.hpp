// The section header that the navigator's list may show: a hidden 15-point title
// and a 2-point line in white 0.9 across the middle, 8 points in from each side.
// GUI thread only.
#pragma once

#include <QWidget>

class QLabel;

namespace plimo::app {

class NavHeaderView : public QWidget {
    Q_OBJECT

public:
    explicit NavHeaderView(QWidget* parent = nullptr);

    QLabel* titleLabel() const { return titleLabel_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* titleLabel_;
};

}  // namespace plimo::app
