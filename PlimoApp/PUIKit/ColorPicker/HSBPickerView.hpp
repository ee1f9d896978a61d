// A saturation and brightness field for one hue: white to the full hue from left
// to right, darkened to black from top to bottom, in a rounded outline. It only
// draws; nothing in the picker drives it. GUI thread only.
#pragma once

#include "PlimoApp/PUIKit/VQView.hpp"

namespace plimo::app {

class HSBPickerView : public VQView {
    Q_OBJECT

public:
    explicit HSBPickerView(QWidget* parent = nullptr);

    // 0 to 1; 0 at first.
    double hue() const { return hue_; }
    void setHue(double hue);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double hue_ = 0;
};

}  // namespace plimo::app
