/*
 * Stacks up to five widgets in a centred column and shows only those that have content.
 * configure() and setButtonTitle() set the texts and hidden flags and then lay out again
 * themselves, since a change of content need not change the view's size. The view's layout
 * callback runs the same layoutContent(), which measures the visible parts first and places them
 * in a second pass.
 */
#include "PlimoApp/UI/CollectionViewCells/EmptyCell.hpp"

#include <QLabel>
#include <QPixmap>
#include <algorithm>

#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/LabelStyle.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"

namespace plimo::app {

namespace {

constexpr int kEmptyCellTextWidth = 400;  // the text column, at most
constexpr int kEmptyCellLineGap = 8;      // between the image, title, message and detail
constexpr int kEmptyCellButtonHeight = 32;

QLabel* makeEmptyCellLabel(QWidget* parent, int pixelSize, bool bold, const QColor& color) {
    auto* label = new QLabel(parent);
    styleText(*label, pixelSize, bold, color);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Wrapping makes the label's height depend on its width, which layoutContent() relies on when
    // it calls heightForWidth().
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

}  // namespace

EmptyCell::EmptyCell(QObject* parent)
    : CollectionWidgetCell(parent),
      imageView_(new QLabel(cellView())),
      titleLabel_(makeEmptyCellLabel(cellView(), 16, true, style::darkTextColor())),
      messageLabel_(makeEmptyCellLabel(cellView(), 13, false, style::darkTextColor())),
      detailLabel_(makeEmptyCellLabel(cellView(), 12, false, style::mediumTextColor())),
      primaryButton_(new VQButton(cellView())) {
    imageView_->setAlignment(Qt::AlignCenter);
    imageView_->setAcceptDrops(false);
    // The image, message, detail and button stay hidden until they are given content; the title is
    // not hidden here.
    imageView_->hide();
    messageLabel_->hide();
    detailLabel_->hide();
    primaryButton_->applyThemeStyle(ThemeStyle::primary);
    primaryButton_->setFont(systemFont(13));
    primaryButton_->hide();
    connect(primaryButton_, &QAbstractButton::clicked, this, &EmptyCell::primaryButtonSelected);
    cellView()->layout = [this] { layoutContent(); };
}

void EmptyCell::registerIn(CellDelegate& delegate) { delegate.registerClass<EmptyCell>(kReuseIdentifier); }

void EmptyCell::configure(const QImage& image, const QString& title, const std::optional<QString>& message,
                          const std::optional<QString>& detail) {
    imageView_->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    imageView_->setHidden(image.isNull());
    titleLabel_->setText(title);
    messageLabel_->setText(message.value_or(QString()));
    messageLabel_->setHidden(!message.has_value());
    // Depends on whether a message was passed, not on its text: an empty one still gives 30.
    primaryButtonTop_ = message ? kButtonTopAfterMessage : kButtonTopWithoutMessage;
    // A detail of blanks alone trims to nothing and is hidden like a missing one.
    const QString trimmed = detail ? detail->trimmed() : QString();
    detailLabel_->setText(trimmed);
    detailLabel_->setHidden(trimmed.isEmpty());
    layoutContent();
}

void EmptyCell::setButtonTitle(const std::optional<QString>& title) {
    primaryButton_->setTitle(title.value_or(QString()));
    primaryButton_->setHidden(!title.has_value());
    layoutContent();
}

void EmptyCell::primaryButtonSelected() {
    if (EmptyCellDelegate* delegate = delegate_.get()) {
        delegate->emptyCell(*this, *primaryButton_);
    }
}

void EmptyCell::layoutContent() {
    // A column centred in the cell: image, title, message, detail, then the button
    // primaryButtonTop below the last text.
    QWidget* view = cellView();
    // The column leaves 24 points of the view free up to its limit: a view of 300 gives 276, one
    // of 1000 gives 400, and one below 24 gives 0.
    const int width = std::min(kEmptyCellTextWidth, std::max(0, view->width() - 24));
    struct Part {
        QWidget* widget;
        int height;
        int gapAbove;
    };
    std::vector<Part> parts;
    auto add = [&](QWidget* widget, int height, int gap) {
        // Tests the widget's own hidden flag; isVisible() would also be false while the cell's
        // view is not on screen, and the column would come out empty.
        if (!widget->isHidden()) {
            // The first visible part gets no gap, whichever part it is.
            parts.push_back({widget, height, parts.empty() ? 0 : gap});
        }
    };
    if (!imageView_->pixmap().isNull()) {
        // Measured in points, not pixels: a pixmap 200 pixels high with a device pixel ratio of 2
        // takes 100.
        add(imageView_, imageView_->pixmap().deviceIndependentSize().toSize().height(), 0);
    }
    add(titleLabel_, titleLabel_->heightForWidth(width), kEmptyCellLineGap);
    // Never less than one line of text, so an empty message keeps its place.
    add(messageLabel_, std::max(messageLabel_->heightForWidth(width), messageLabel_->fontMetrics().height()),
        kEmptyCellLineGap);
    add(detailLabel_, detailLabel_->heightForWidth(width), kEmptyCellLineGap);
    add(primaryButton_, kEmptyCellButtonHeight, primaryButtonTop_);
    int total = 0;
    for (const Part& part : parts) {
        total += part.gapAbove + part.height;
    }
    // With a title of 20, a message of 16 and the button, the total is 20 + 8 + 16 + 30 + 32 =
    // 106. In a view 306 high the column starts at 100 and the button at 174. Content taller than
    // the view starts at 0 and runs past the bottom.
    int y = std::max(0, (view->height() - total) / 2);
    const int left = (view->width() - width) / 2;
    for (const Part& part : parts) {
        y += part.gapAbove;
        if (part.widget == primaryButton_) {
            // A preferred width of 60 gives 92, raised to 120; one of 100 gives 132. The button is
            // centred on the view, so it may be wider than the text column.
            const int buttonWidth = std::max(120, primaryButton_->sizeHint().width() + 32);
            primaryButton_->setGeometry((view->width() - buttonWidth) / 2, y, buttonWidth, part.height);
        } else {
            part.widget->setGeometry(left, y, width, part.height);
        }
        y += part.height;
    }
}

}  // namespace plimo::app
