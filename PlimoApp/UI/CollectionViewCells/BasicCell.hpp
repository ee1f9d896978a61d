// A list row: a title at the left and an accessory icon at the right, lit (a red
// rounded fill, white text and icon) while selected or highlighted, unless its
// highlight colour is cleared. Clicks on the accessory go to `accessorySelected`.
// A painted cell; GUI thread only.
#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

#include "PlimoApp/PUIKit/Collection/CollectionCell.hpp"
#include "PlimoApp/PUIKit/IconGeometry.hpp"
#include "PlimoApp/PUIKit/VQIconLayer.hpp"

namespace plimo::app {

class BasicCell : public CollectionCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "BasicCell";
    static constexpr int kInset = 12;
    static constexpr int kAccessorySide = 30;

    explicit BasicCell(QObject* parent = nullptr);

    const QString& title() const { return title_; }
    void setTitle(const QString& title);
    VQIconType accessoryIcon() const { return icon_.type(); }
    void setAccessoryIcon(VQIconType type);
    // The fill of a lit row; none: lit rows look like the others.
    std::optional<QColor> highlightedBackgroundColor() const { return highlightedBackgroundColor_; }
    void setHighlightedBackgroundColor(std::optional<QColor> color);

    // Whether the row draws lit now, and the colours it draws in.
    bool isLit() const;
    QColor titleColor() const;
    QColor accessoryTint() const;
    QRect accessoryRect() const;

    std::function<void(BasicCell&)> accessorySelected;

    void setSelected(bool selected, bool animated) override;
    void setHighlighted(bool highlighted, bool animated) override;
    void paint(QPainter& painter) override;
    bool mouseRelease(QMouseEvent* event, const QPoint& at) override;

private:
    QString title_;
    VQIconLayer icon_;
    std::optional<QColor> highlightedBackgroundColor_;
};

}  // namespace plimo::app
