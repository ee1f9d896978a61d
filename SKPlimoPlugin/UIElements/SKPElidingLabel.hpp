// A one-line label that ends its text in "…" where it has no room for all of it,
// instead of cutting it off mid-letter; the whole text is its tool tip. The
// toolbar's message and the status lines sit in fixed widths.
#pragma once

#include <QLabel>

namespace skp {

class SKPElidingLabel : public QLabel {
    Q_OBJECT
public:
    explicit SKPElidingLabel(const QString& text = QString(), QWidget* parent = nullptr);

    void setText(const QString& text);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace skp
