// The kit's label: text without frame or background, never editable. Its own
// enabled flag decides whether it takes clicks: a label starts disabled, and then
// clicks pass through it to whatever lies below. The flag is not QWidget's, which
// would grey the text. GUI thread only.
#pragma once

#include <QLabel>

namespace plimo::app {

class VQLabel : public QLabel {
    Q_OBJECT

public:
    explicit VQLabel(QWidget* parent = nullptr);
    explicit VQLabel(const QString& text, QWidget* parent = nullptr);

    bool isLabelEnabled() const { return labelEnabled_; }
    void setLabelEnabled(bool enabled);

private:
    bool labelEnabled_ = false;
};

}  // namespace plimo::app
