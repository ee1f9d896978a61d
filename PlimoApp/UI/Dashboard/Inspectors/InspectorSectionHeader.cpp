/*
 * Draws a section's title beside an optional button and decides when each is lit. Changes of state
 * run through updateTracking(), which switches pointer tracking on the view, layoutHeader(), which
 * places button and label, and renderTitle(), which sets font, colour and text. Pointer events of
 * the view and the button arrive in eventFilter(), which keeps the hover state, while a click goes
 * to the delegate. The elided text depends on the label's width, so a layout ends by rendering the
 * title again.
 */
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorSectionHeader.hpp"

#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>

#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/UI/CollectionViewCells/CellWhite.hpp"

namespace plimo::app {

InspectorSectionHeader::InspectorSectionHeader(QObject* parent)
    : CollectionWidgetCell(parent),
      titleLabel_(new QLabel(cellView())),
      button_(new VQButton(cellView())),
      titleColor_(QColor::fromRgbF(0, 0, 0, 0.5)) {
    cellView()->setObjectName(QStringLiteral("inspectorSectionHeader"));
    titleLabel_->setTextFormat(Qt::PlainText);
    // The label lies over much of the view. Letting the mouse through makes pointer moves above
    // the title reach the view, where the filter looks for them.
    titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The button's own hover tracking is off: the header decides when it lights.
    button_->disableTracking();
    button_->setStayHighlighted(true);
    button_->setBackgroundColor(cellWhite(0.98));
    button_->resize(24, 16);
    // The options mark, grey as the title, darker while the pointer is on the button.
    button_->setIcon(QStringLiteral("kit_options"), QSize(16, 16));
    button_->setImageTint(QColor::fromRgbF(0, 0, 0, 0.5));
    button_->setImageHoverTint(QColor::fromRgbF(0, 0, 0, 0.85));
    button_->hide();
    connect(button_, &QAbstractButton::clicked, this, [this] {
        if (InspectorSectionHeaderDelegate* delegate = delegate_.get()) {
            delegate->sectionHeaderDidSelectButton(*this);
        }
    });
    filteredView_ = cellView();
    cellView()->installEventFilter(this);
    button_->installEventFilter(this);
    cellView()->layout = [this] { layoutHeader(); };
    renderTitle();
}

InspectorSectionHeader::~InspectorSectionHeader() = default;

void InspectorSectionHeader::setTitle(const QString& title) {
    title_ = title;
    renderTitle();
}

QColor InspectorSectionHeader::shownTitleColor() const {
    return hoveredTitleColor_ && hovered_ ? *hoveredTitleColor_ : titleColor_;
}

// Works from title_, not from the label's present text, so a title cut while the header was narrow
// comes back whole when it widens. Case, font and letter spacing are settled before measuring,
// since each changes the width.
void InspectorSectionHeader::renderTitle() {
    QFont font = titleLabel_->font();
    font.setPixelSize(10);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, kLetterSpacing);
    titleLabel_->setFont(font);
    QPalette palette = titleLabel_->palette();
    palette.setColor(QPalette::WindowText, shownTitleColor());
    titleLabel_->setPalette(palette);
    const QString upper = title_.toUpper();
    const int room = std::max(0, titleLabel_->width());
    titleLabel_->setText(QFontMetrics(font).elidedText(upper, Qt::ElideRight, room));
}

void InspectorSectionHeader::layoutHeader() {
    const QRect all = cellView()->rect();
    // In a view 200 wide, a shown button 24 wide starts at 200 - 12 - 24 = 164, and the title runs
    // from 12 for 164 - 12 - 4 = 148, ending 4 before the button. Without a button the title is
    // 184 wide.
    const int buttonX = hasButton_ ? all.width() - kButtonInset - button_->width() : all.width();
    button_->move(buttonX, (all.height() - button_->height()) / 2);
    titleLabel_->setGeometry(kSideInset, 0, std::max(0, std::min(buttonX, all.width()) - kSideInset - 4), all.height());
    renderTitle();
}

void InspectorSectionHeader::setHasButton(bool hasButton) {
    // Set before the early return on purpose of reuse: prepareForReuse() hides the button but
    // leaves hasButton_ true, so setHasButton(true) on a reused header must still show it.
    button_->setVisible(hasButton);
    if (hasButton == hasButton_) {
        return;
    }
    hasButton_ = hasButton;
    updateTracking();
    layoutHeader();
}

void InspectorSectionHeader::setTitleColor(const QColor& color) {
    titleColor_ = color;
    renderTitle();
}

void InspectorSectionHeader::setHoveredTitleColor(std::optional<QColor> color) {
    hoveredTitleColor_ = std::move(color);
    // Gaining or losing the hover colour can change the answer of tracksPointer(), so the view is
    // set up again.
    updateTracking();
    renderTitle();
}

bool InspectorSectionHeader::tracksPointer() const { return hasButton_ || hoveredTitleColor_.has_value(); }

void InspectorSectionHeader::updateTracking() {
    ++trackingUpdates_;
    // Without mouse tracking Qt sends moves just while a mouse button is pressed, and the filter
    // could not tell when the pointer reaches the button.
    cellView()->setMouseTracking(tracksPointer());
    cellView()->setAttribute(Qt::WA_Hover, tracksPointer());
}

void InspectorSectionHeader::setHovered(bool hovered) {
    if (hovered == hovered_) {
        return;
    }
    hovered_ = hovered;
    // The title depends on hovering through the hover colour alone. The flag is stored either way,
    // so a colour set later shows at once.
    if (hoveredTitleColor_) {
        renderTitle();
    }
}

bool InspectorSectionHeader::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the button also counts as being over the header. If the pointer leaves both at once,
    // the view's own Leave follows the button's and clears the state.
    if (watched == button_ && tracksPointer() && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        // The pointer crossed into the button: still over the header.
        setHovered(true);
        button_->setHovered(event->type() == QEvent::Enter);
        return CollectionWidgetCell::eventFilter(watched, event);
    }
    if (watched != filteredView_ || !tracksPointer()) {
        return CollectionWidgetCell::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Enter: setHovered(true); break;
    case QEvent::Leave:
        setHovered(false);
        button_->setHovered(false);
        break;
    case QEvent::MouseMove: {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // The button is a child of the view, so its geometry and the event position share
        // coordinates. A hidden button keeps its geometry, hence the test for visibility.
        const bool overButton = button_->isVisible() && button_->geometry().contains(at);
        if (button_->hovered() != overButton) {
            button_->setHovered(overButton);
        }
        break;
    }
    default: break;
    }
    return CollectionWidgetCell::eventFilter(watched, event);
}

// Title and delegate stay too, so whoever reuses the header must set them anew.
void InspectorSectionHeader::prepareForReuse() {
    CollectionWidgetCell::prepareForReuse();
    button_->setVisible(false);
    button_->setHovered(false);
}

}  // namespace plimo::app
