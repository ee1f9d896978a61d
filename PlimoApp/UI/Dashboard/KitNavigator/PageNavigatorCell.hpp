// The rows of a navigator column: an indented line of text (PageNavigatorCell),
// and the row of a kit's heading item (KitHeaderCell), which follows the item's
// text while it shows it. The text is the theme's primary colour while the row is
// selected; a row under the pointer lies on a light grey ground in dark grey text,
// so that the row shown is never mistaken for the one pointed at. GUI thread only.
#pragma once

#include <QColor>
#include <QWidget>
#include <memory>

class QLabel;

namespace plimo {
class Item;
}

namespace plimo::app {

class PageNavigatorCell : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 22;

    explicit PageNavigatorCell(QWidget* parent = nullptr);

    // Levels 0, 1 and 2 indent 24, 32 and 40 in medium grey; any other level
    // indents 12 in dark grey (the base navigator passes -1).
    void configure(const QString& title, int level);

    QString text() const;
    int indentation() const { return indentation_; }
    // The text's colour while neither selected nor highlighted.
    QColor textColor() const { return textColor_; }
    QColor shownTextColor() const;

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    bool showsHoverFill() const { return highlighted_ && !selected_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void updateColor();

    QLabel* label_;
    int indentation_ = 12;
    QColor textColor_;
    bool selected_ = false;
    bool highlighted_ = false;
};

class KitHeaderCell : public PageNavigatorCell {
    Q_OBJECT

public:
    explicit KitHeaderCell(QWidget* parent = nullptr);
    ~KitHeaderCell() override;

    // Shows `item` (its text, "Unnamed" without one; its display size as the
    // level) and follows changes of its text until the next configure() or
    // prepareForReuse().
    void configure(const std::shared_ptr<Item>& item);
    void prepareForReuse();

private:
    class Watch;
    void stopWatching();

    std::weak_ptr<Item> item_;
    std::shared_ptr<Watch> watch_;
};

// The light grey ground of a navigator row under the pointer, across `row`.
void paintNavigatorHoverFill(QWidget& row);

}  // namespace plimo::app
