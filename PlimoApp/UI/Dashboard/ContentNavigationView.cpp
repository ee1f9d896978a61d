/*
 * Builds a fixed-width column from a title block, a vertical toolbar and a list, and restyles the
 * small button under the title. The constructor creates the widgets and their layouts once, then
 * calls updateButton(), which turns the flag hasSubmenu_ into the button's look and into three
 * measures that applyConstants() writes to the layouts. Changing the flag alone alters nothing on
 * screen, so updateButton() has to follow it. The list gets no model here and the button's click
 * is not connected here; both are left to the owner of the column.
 */
#include "PlimoApp/UI/Dashboard/ContentNavigationView.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"

namespace plimo::app {
namespace {

QColor navigationGrey(double white, double alpha = 1) { return QColor::fromRgbF(white, white, white, alpha); }

}  // namespace

ContentNavigationView::ContentNavigationView(QWidget* parent) : VQBorderView(parent) {
    setObjectName(QStringLiteral("contentNavigationView"));
    setFixedWidth(kWidth);
    setBackgroundColor(navigationGrey(0.98));
    setRightBorder(true);
    setBorderColor(navigationGrey(0.95));

    titleView_ = new VQBorderView(this);
    titleView_->setObjectName(QStringLiteral("titleView"));
    titleView_->setLeftInset(8);
    titleView_->setRightInset(8);
    titleView_->setAllowWindowDrag(true);

    titleLabel_ = new QLabel(QStringLiteral("Title"), titleView_);
    titleLabel_->setObjectName(QStringLiteral("titleLabel"));
    QFont titleFont = titleLabel_->font();
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    titleLabel_->setFont(titleFont);
    // name() gives the colour as #rrggbb, without its alpha, so an opaque grey is needed for the
    // style sheet to match.
    titleLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(navigationGrey(0.16).name()));
    // Plain text keeps a title that contains markup characters from being read as rich text.
    titleLabel_->setTextFormat(Qt::PlainText);
    titleLabel_->setMinimumWidth(0);
    // With the width hint ignored and a minimum of 0, a long title is cut off instead of asking
    // for more room than the fixed column has.
    titleLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    button_ = new VQButton(titleView_);
    button_->setObjectName(QStringLiteral("titleButton"));
    button_->setBackgroundColor(QColor(Qt::transparent));
    button_->setBackgroundHoverColor(navigationGrey(0.95));
    button_->setBorderColor(navigationGrey(0.95));
    button_->setCornerRadius(2);
    button_->setBorderWidth(0);
    QFont buttonFont = button_->font();
    buttonFont.setPixelSize(11);
    button_->setFont(buttonFont);
    button_->setTitleColor(navigationGrey(0.6));
    button_->setTitle(QStringLiteral("Subtitle"));
    button_->setImageTint(navigationGrey(0.6));
    button_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    titleLayout_ = new QVBoxLayout(titleView_);
    titleLayout_->setSpacing(2);
    titleLayout_->addWidget(titleLabel_);
    // Made without a parent, since addLayout() below hands it to titleLayout_. The stretch after
    // the button takes the spare width and keeps the button at the left.
    buttonRow_ = new QHBoxLayout;
    buttonRow_->setSpacing(0);
    buttonRow_->addWidget(button_);
    buttonRow_->addStretch(1);
    titleLayout_->addLayout(buttonRow_);

    notificationToolbar_ = new Toolbar(this);
    notificationToolbar_->setObjectName(QStringLiteral("notificationToolbar"));
    notificationToolbar_->orientation = Toolbar::Orientation::vertical;
    notificationToolbar_->endPadding = Toolbar::Padding::equal(4);

    collectionView_ = new QListView(this);
    collectionView_->setObjectName(QStringLiteral("navigationList"));
    collectionView_->setFrameShape(QFrame::NoFrame);
    collectionView_->setUniformItemSizes(true);
    collectionView_->setSelectionMode(QAbstractItemView::SingleSelection);
    collectionView_->setContentsMargins(0, 4, 1, 12);
    // Plain rows until the navigator's own cells draw them: 22 high, 12 in, dark text.
    collectionView_->setStyleSheet(QStringLiteral("QListView { background: %1; border: none; font-size: 13px; }"
                                                  "QListView::item { height: %2px; padding-left: 12px; color: %3; }")
                                       .arg(navigationGrey(0.98).name())
                                       .arg(kRowHeight)
                                       .arg(navigationGrey(0.16).name()));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titleView_);
    layout->addWidget(notificationToolbar_);
    // The stretch of 1 gives the list the height that the title block and the toolbar leave over.
    layout->addWidget(collectionView_, 1);

    // hasSubmenu_ starts as true, so this first call replaces the initial right margin of 12 by 24
    // and puts the margins in force.
    updateButton();
}

void ContentNavigationView::updateButton() {
    button_->setEnabled(hasSubmenu_);
    // A hover look from before must not stay on a button that has just been disabled.
    button_->setHovered(false);
    button_->setImage(hasSubmenu_ ? iconImage(QStringLiteral("dropdown_caret_offset"), QSize(16, 16)) : QImage());
    button_->setBorderWidth(hasSubmenu_ ? 1 : 0);
    button_->setTitlePadding(hasSubmenu_ ? 2 : 0);
    // These three members have to be set before applyConstants(), which reads them.
    titleRight_ = hasSubmenu_ ? 24 : 8;
    buttonHeight_ = hasSubmenu_ ? 24 : 16;
    buttonLeft_ = hasSubmenu_ ? 0 : 2;
    applyConstants();
    button_->update();
}

void ContentNavigationView::applyConstants() {
    titleLayout_->setContentsMargins(12, 12, titleRight_, 8);
    buttonRow_->setContentsMargins(buttonLeft_, 0, 0, 0);
    button_->setFixedHeight(buttonHeight_);
    // Caps the button so that a long subtitle stays inside the column: 180 - 12 - 12 - 0 = 156
    // with a submenu, 154 without, where the left margin is 2.
    button_->setMaximumWidth(kWidth - 12 - 12 - buttonLeft_);
}

}  // namespace plimo::app
