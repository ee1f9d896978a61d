// The fixed bar at the top of a content page, 50 high: a bold title at the left,
// hidden until the page's own large title has scrolled away, and a toolbar at the
// right for the page's items (search, share, options). GUI thread only.
#pragma once

#include "PlimoApp/PUIKit/VQBorderView.hpp"

class QLabel;

namespace plimo::app {

class Toolbar;

class TitleBar : public VQBorderView {
    Q_OBJECT

public:
    static constexpr int kHeight = 50;
    static constexpr int kToolbarHeight = 24;

    explicit TitleBar(QWidget* parent = nullptr);

    QLabel* titleLabel() const { return titleLabel_; }
    Toolbar* toolbar() const { return toolbar_; }

    // The title, shown truncated at its tail when the bar is too narrow.
    QString title() const { return title_; }
    void setTitle(const QString& title);
    // Reloads the toolbar's items and places the toolbar for them.
    void reloadItems();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutBar();

    QLabel* titleLabel_ = nullptr;
    Toolbar* toolbar_ = nullptr;
    QString title_;
};

}  // namespace plimo::app
