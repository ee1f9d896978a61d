/*
 * Puts two labels made by one helper, a bold title and a plain detail, side by side in a
 * horizontal layout. The colon is added here, so callers pass the title without it.
 */
#include "PlimoApp/PUIKit/AppCustomizations/TitleDetailToolbarItem.hpp"

#include <QApplication>
#include <QHBoxLayout>

#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQLabel.hpp"

namespace plimo::app {
namespace {

VQLabel* makeToolbarLabel(QWidget* parent, const QString& text, bool bold) {
    auto* label = new VQLabel(text, parent);
    QFont font = QApplication::font();
    font.setPixelSize(11);
    font.setBold(bold);
    label->setFont(font);
    // Shows the text as given: a detail holding <b> appears literally instead of being read as
    // markup.
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style::mediumTextColor());
    label->setPalette(palette);
    return label;
}

}  // namespace

TitleDetailToolbarItem::TitleDetailToolbarItem(const QString& title, const QString& detail)
    : Item(new QWidget()),
      titleLabel_(makeToolbarLabel(view(), title + QStringLiteral(":"), true)),
      detailLabel_(makeToolbarLabel(view(), detail, false)) {
    detailLabel_->setLabelEnabled(true);
    // Lets the user select the detail with the mouse, for example to copy it; the title stays
    // fixed text.
    detailLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QHBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(titleLabel_, 0, Qt::AlignVCenter);
    layout->addWidget(detailLabel_, 0, Qt::AlignVCenter);
    // Only the height is fixed; the width follows the two labels.
    view()->setFixedHeight(30);
}

}  // namespace plimo::app
