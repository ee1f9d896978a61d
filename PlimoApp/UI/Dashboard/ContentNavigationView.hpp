// The 180-wide navigation column of a content navigator: a title with a small
// button under it ("Subtitle" until set; with a caret while it opens a menu), a
// vertical toolbar for notices, and a list of rows 22 high. GUI thread only.
#pragma once

#include <QListView>

#include "PlimoApp/PUIKit/VQBorderView.hpp"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace plimo::app {

class Toolbar;
class VQButton;

class ContentNavigationView : public VQBorderView {
    Q_OBJECT

public:
    static constexpr int kWidth = 180;
    static constexpr int kRowHeight = 22;

    explicit ContentNavigationView(QWidget* parent = nullptr);

    VQBorderView* titleView() const { return titleView_; }
    Toolbar* notificationToolbar() const { return notificationToolbar_; }
    QLabel* titleLabel() const { return titleLabel_; }
    VQButton* button() const { return button_; }
    QListView* collectionView() const { return collectionView_; }

    // Whether the title button opens a menu; updateButton() shows the change.
    bool hasSubmenu() const { return hasSubmenu_; }
    void setHasSubmenu(bool hasSubmenu) { hasSubmenu_ = hasSubmenu; }
    // Restyles the title button: enabled with a caret, a border, padding 2 and 24
    // high while it has a submenu; else disabled and plain, 16 high.
    void updateButton();

    // The current layout constants, for tests and screens.
    int titleRight() const { return titleRight_; }
    int buttonHeight() const { return buttonHeight_; }
    int buttonLeft() const { return buttonLeft_; }

private:
    void applyConstants();

    VQBorderView* titleView_ = nullptr;
    Toolbar* notificationToolbar_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    VQButton* button_ = nullptr;
    QListView* collectionView_ = nullptr;
    QVBoxLayout* titleLayout_ = nullptr;
    QHBoxLayout* buttonRow_ = nullptr;
    bool hasSubmenu_ = true;
    int titleRight_ = 12;
    int buttonHeight_ = 24;
    int buttonLeft_ = 0;
};

}  // namespace plimo::app
