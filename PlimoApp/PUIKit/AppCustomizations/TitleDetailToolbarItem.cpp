#include "PlimoApp/PUIKit/AppCustomizations/TitleDetailToolbarItem.hpp"

#include <QApplication>
#include <QHBoxLayout>

#include "PlimoApp/PUIKit/LabelStyle.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQLabel.hpp"

namespace plimo::app {
namespace {

VQLabel* makeToolbarLabel(QWidget* parent, const QString& text, bool bold) {
    auto* label = new VQLabel(text, parent);
    styleText(*label, 11, bold, style::mediumTextColor());
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

TitleDetailToolbarItem::TitleDetailToolbarItem(const QString& title, const QString& detail)
    : Item(new QWidget()),
      titleLabel_(makeToolbarLabel(view(), title + QStringLiteral(":"), true)),
      detailLabel_(makeToolbarLabel(view(), detail, false)) {
    detailLabel_->setLabelEnabled(true);
    detailLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QHBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(titleLabel_, 0, Qt::AlignVCenter);
    layout->addWidget(detailLabel_, 0, Qt::AlignVCenter);
    view()->setFixedHeight(30);
}

}  // namespace plimo::app
