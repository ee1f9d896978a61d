// One family in the font panel's family list: its name in a basic list row, 24 in
// from the left, on a light grey ground while pressed. A click on the row opens the
// family (`opened`); a selection from the keyboard does nothing. A painted cell;
// GUI thread only.
#pragma once

#include <QString>
#include <functional>

#include "PlimoApp/PUIKit/Collection/CollectionCell.hpp"

namespace plimo::app {

class FontFamilyCell : public CollectionCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "FontFamilyCell";
    static constexpr double kInset = 24;

    explicit FontFamilyCell(QObject* parent = nullptr);

    const QString& title() const { return title_; }
    void setTitle(const QString& title);
    // Runs on a click that ends on the row.
    std::function<void()> opened;

    void prepareForReuse() override;
    void setHighlighted(bool highlighted, bool animated) override;
    void paint(QPainter& painter) override;
    bool mousePress(QMouseEvent* event, const QPoint& at) override;
    bool mouseRelease(QMouseEvent* event, const QPoint& at) override;
    QString accessibleName() const override { return title_; }

private:
    QString title_;
};

}  // namespace plimo::app
