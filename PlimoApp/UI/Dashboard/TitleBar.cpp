#include "PlimoApp/UI/Dashboard/TitleBar.hpp"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QResizeEvent>
#include <algorithm>

#include "PlimoApp/PUIKit/Toolbar.hpp"

namespace plimo::app {
namespace {

constexpr int kTitleBarTitleLeft = 16;
constexpr int kTitleBarToolbarRight = 12;

}  // namespace

TitleBar::TitleBar(QWidget* parent) : VQBorderView(parent) {
    setObjectName(QStringLiteral("titleBar"));
    setBorderColor(QColor::fromRgbF(0.95, 0.95, 0.95));
    setBottomBorder(true);
    setBackgroundColor(QColor::fromRgbF(1, 1, 1, 0.98));
    setFixedHeight(kHeight);

    titleLabel_ = new QLabel(this);
    titleLabel_->setObjectName(QStringLiteral("titleBarTitle"));
    titleLabel_->setTextFormat(Qt::PlainText);
    QFont font = titleLabel_->font();
    font.setPixelSize(13);
    font.setBold(true);
    titleLabel_->setFont(font);
    titleLabel_->hide();

    toolbar_ = new Toolbar(this);
    toolbar_->setObjectName(QStringLiteral("titleBarToolbar"));
    // Pages reload the toolbar's items through the toolbar itself; its new layout
    // asks for room, which the bar then gives it.
    toolbar_->installEventFilter(this);
}

void TitleBar::setTitle(const QString& title) {
    title_ = title;
    layoutBar();
}

void TitleBar::reloadItems() {
    toolbar_->reloadItems();
    layoutBar();
}

bool TitleBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == toolbar_ && event->type() == QEvent::LayoutRequest) {
        layoutBar();
    }
    return VQBorderView::eventFilter(watched, event);
}

void TitleBar::resizeEvent(QResizeEvent* event) {
    VQBorderView::resizeEvent(event);
    layoutBar();
}

void TitleBar::layoutBar() {
    // The toolbar keeps the room its items need and, up to their natural widths,
    // what the bar has beyond the title's inset (items that may narrow give way
    // first); the title takes what is left and truncates at its tail.
    const int needed = std::max(toolbar_->minimumSizeHint().width(), toolbar_->minimumWidth());
    const QLayout* items = toolbar_->layout();
    const int natural = items != nullptr ? items->sizeHint().width() : needed;
    const int room = width() - kTitleBarToolbarRight - kTitleBarTitleLeft;
    const int toolbarWidth = std::max(needed, std::min(natural, room));
    const int toolbarLeft = width() - kTitleBarToolbarRight - toolbarWidth;
    toolbar_->setGeometry(toolbarLeft, (height() - kToolbarHeight) / 2, toolbarWidth, kToolbarHeight);
    const int titleWidth = std::max(0, toolbarLeft - kTitleBarTitleLeft);
    const int titleHeight = titleLabel_->sizeHint().height();
    titleLabel_->setText(titleLabel_->fontMetrics().elidedText(title_, Qt::ElideRight, titleWidth));
    titleLabel_->setGeometry(kTitleBarTitleLeft, (height() - titleHeight) / 2, titleWidth, titleHeight);
}

}  // namespace plimo::app
