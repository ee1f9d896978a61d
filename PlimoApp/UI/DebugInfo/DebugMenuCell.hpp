// One option of the debug screen: a red rounded button (rgb 255, 97, 97, corner
// radius 2) with its title in white 13-point type, centred 8 points in from either
// side; darker (207, 74, 74) while pressed or under the pointer. GUI thread only.
#pragma once

#include <QAbstractButton>

namespace plimo::app {

class DebugMenuCell : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kHeight = 32;

    explicit DebugMenuCell(QWidget* parent = nullptr);

    bool isHighlighted() const;
    QColor backgroundColor() const;

    QSize sizeHint() const override { return {220, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovered_ = false;
};

}  // namespace plimo::app
