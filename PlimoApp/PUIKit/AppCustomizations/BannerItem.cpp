/*
 * Builds a toolbar pill from three widgets laid over each other at fixed positions: a button
 * filling the item, then an icon and a title that ignore the mouse. The button alone takes clicks,
 * and listenTo() ties it to the item. Everything is set up once in the constructor, with no layout
 * object, so the positions rest on the fixed size.
 */
#include "PlimoApp/PUIKit/AppCustomizations/BannerItem.hpp"

#include <QApplication>

#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "PlimoApp/PUIKit/VQLabel.hpp"

namespace plimo::app {
namespace {

constexpr int kBannerItemWidth = 164;
constexpr int kBannerItemHeight = 24;
constexpr int kBannerItemIconSide = 16;
constexpr int kBannerItemIconInset = 8;

}  // namespace

BannerItem::BannerItem(const QImage& image, const QString& title, const QColor& color, const QColor& hoverColor,
                       Handler handler)
    : Item(new QWidget()),
      button_(new VQButton(view())),
      imageView_(new VQImageView(view())),
      titleLabel_(new VQLabel(title, view())) {
    // The parameter hides the member of the same name and is moved from here, so later lines must
    // read this->handler.
    this->handler = std::move(handler);
    view()->setFixedSize(kBannerItemWidth, kBannerItemHeight);

    button_->setBorderWidth(1);
    button_->setUseLayer(true);
    button_->apply(PMButtonStyle::primary);
    button_->setBackgroundColor(color);
    button_->setBackgroundHoverColor(hoverColor);
    // A banner without a handler has a disabled button; giving it the normal colour keeps it from
    // looking greyed out.
    button_->setBackgroundDisableColor(color);
    button_->setTitle(QString());
    button_->setGeometry(0, 0, kBannerItemWidth, kBannerItemHeight);
    button_->setEnabled(static_cast<bool>(this->handler));
    listenTo(button_);

    imageView_->setTintColor(QColor(Qt::white));
    imageView_->setImage(image);
    // Centred vertically: (24 - 16) / 2 puts the icon 4 from the top.
    imageView_->setGeometry(kBannerItemIconInset, (kBannerItemHeight - kBannerItemIconSide) / 2, kBannerItemIconSide,
                            kBannerItemIconSide);
    // Clicks on the icon and the title belong to the button beneath.
    imageView_->setAttribute(Qt::WA_TransparentForMouseEvents);

    QFont font = QApplication::font();
    font.setPixelSize(11);
    titleLabel_->setFont(font);
    QPalette palette = titleLabel_->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    titleLabel_->setPalette(palette);
    titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The title starts at 8 + 16 + 2 = 26, which leaves it 138 of the 164 width.
    const int titleLeft = kBannerItemIconInset + kBannerItemIconSide + 2;
    titleLabel_->setGeometry(titleLeft, 0, kBannerItemWidth - titleLeft, kBannerItemHeight);
}

}  // namespace plimo::app
