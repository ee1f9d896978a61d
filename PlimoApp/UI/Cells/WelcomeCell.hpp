// One page of the onboarding screen: the step's picture across the top seven
// tenths of the cell (scaled to fill and cropped), the title below it (hidden when
// the step has none) and, on the plug-in step only, a check box that asks to
// install the plug-in (ticked at first). The picture can be drawn scaled about the
// cell's centre, for the screen's opening growth. Wheel events over the cell do
// nothing. GUI thread only.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>
#include <optional>

#include "PlimoApp/UI/Cells/WelcomeStep.hpp"

class QCheckBox;
class QLabel;

namespace plimo::app {

class WelcomeCell : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double pictureScale READ pictureScale WRITE setPictureScale)

public:
    explicit WelcomeCell(QWidget* parent = nullptr);

    WelcomeStep step() const { return step_; }
    void setStep(WelcomeStep step);
    const std::optional<QString>& title() const { return title_; }
    void setTitle(std::optional<QString> title);
    const QImage& image() const { return image_; }
    void setImage(const QImage& image);
    double pictureScale() const { return pictureScale_; }
    void setPictureScale(double scale);

    // Shows the title, or hides the field when there is none.
    void updateTitle();

    QLabel* textField() const { return textField_; }
    QCheckBox* checkBox() const { return checkBox_; }
    // The picture's frame in a cell of `size`: the top seven tenths, full width.
    static QRect imageFrame(const QSize& size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void layoutParts();

    QLabel* textField_;
    QCheckBox* checkBox_;
    WelcomeStep step_ = WelcomeStep::welcome;
    std::optional<QString> title_;
    QImage image_;
    double pictureScale_ = 1;
};

}  // namespace plimo::app
