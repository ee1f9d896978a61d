/*
 * Draws the indented text rows of a navigator column and keeps a heading row's text in step with
 * its item. Selection, hover and configuration all end in updateColor(), which puts the colour
 * chosen by shownTextColor() on the label, while paintEvent() lays the hover ground behind it. The
 * label has no layout and is placed by hand from the indentation and the row's size. A heading row
 * passes its item's text and display size to the base configure() and registers a Watch, which
 * calls the heading row's configure() again when the text changes.
 */
#include "PlimoApp/UI/Dashboard/KitNavigator/PageNavigatorCell.hpp"

#include <QLabel>
#include <QPainter>
#include <QPointer>

#include "Platform/Store/ObservableManagedObject.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/PlimoTheme.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"

namespace plimo::app {

PageNavigatorCell::PageNavigatorCell(QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)), textColor_(style::mediumTextColor()) {
    QFont font = label_->font();
    font.setPixelSize(11);
    label_->setFont(font);
    // The label covers most of the row, so it lets mouse events through to the row beneath it.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(kHeight);
    updateColor();
}

void PageNavigatorCell::configure(const QString& title, int level) {
    switch (level) {
    case 0: indentation_ = 24; break;
    case 1: indentation_ = 32; break;
    case 2: indentation_ = 40; break;
    default: indentation_ = 12; break;
    }
    textColor_ = level >= 0 && level <= 2 ? style::mediumTextColor() : style::darkTextColor();
    QFont font = label_->font();
    font.setPixelSize(13);
    label_->setFont(font);
    label_->setText(title);
    // Called directly because a new indentation must move the label even when the row keeps its
    // size and Qt sends no resize event. The handler doesn't read its argument, so null will do.
    resizeEvent(nullptr);
    updateColor();
}

QString PageNavigatorCell::text() const { return label_->text(); }

QColor PageNavigatorCell::shownTextColor() const {
    // Selection is tested before the highlight, so a selected row keeps the primary colour under
    // the pointer.
    if (selected_) {
        return ThemeManager::shared().current()->primaryColor();
    }
    return highlighted_ ? style::darkTextColor() : textColor_;
}

void PageNavigatorCell::setSelected(bool selected) {
    selected_ = selected;
    updateColor();
    update();
}

void PageNavigatorCell::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    updateColor();
    update();
}

void PageNavigatorCell::paintEvent(QPaintEvent*) {
    if (showsHoverFill()) {
        paintNavigatorHoverFill(*this);
    }
}

void paintNavigatorHoverFill(QWidget& row) {
    QPainter painter(&row);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style::fillColor());
    painter.drawRoundedRect(QRectF(row.rect()).adjusted(4, 1, -4, -1), 4, 4);
}

void PageNavigatorCell::updateColor() {
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, shownTextColor());
    label_->setPalette(palette);
}

void PageNavigatorCell::resizeEvent(QResizeEvent*) {
    // At level 0 a row 200 wide gives the label x = 24 and width 200 - 24 - 8 = 168. A row
    // narrower than its margins gives width 0, not a negative one.
    label_->setGeometry(indentation_, 0, std::max(0, width() - indentation_ - 8), height());
}

void PageNavigatorCell::enterEvent(QEnterEvent*) { setHighlighted(true); }

void PageNavigatorCell::leaveEvent(QEvent*) { setHighlighted(false); }

// Forwards the item's text changes to the cell that watches it, while both exist.
// A cell makes a new watch for each item, so a reused row never hears its old item.
class KitHeaderCell::Watch : public ManagedObjectObserver {
public:
    explicit Watch(KitHeaderCell* cell) : cell_(cell) {}
    void observedObject(ObservableManagedObject& object, const ChangedValues&) override {
        auto* item = dynamic_cast<Item*>(&object);
        if (item == nullptr || !cell_) {
            return;
        }
        const std::shared_ptr<Item> held = cell_->item_.lock();
        if (held.get() == item) {
            cell_->configure(held);
        }
    }

private:
    QPointer<KitHeaderCell> cell_;
};

KitHeaderCell::KitHeaderCell(QWidget* parent) : PageNavigatorCell(parent) {}

KitHeaderCell::~KitHeaderCell() { stopWatching(); }

void KitHeaderCell::configure(const std::shared_ptr<Item>& item) {
    if (!item) {
        return;
    }
    const std::optional<std::string> content = item->content();
    PageNavigatorCell::configure(content ? toQString(*content) : QStringLiteral("Unnamed"),
                                 static_cast<int>(item->displaySize()));
    // A text change of the item already watched comes back through here from Watch, and must not
    // replace the watch that is making the call.
    if (item_.lock() != item || !watch_) {
        stopWatching();
        item_ = item;
        watch_ = std::make_shared<Watch>(this);
        item->addObserver(watch_, {"content"});
    }
}

void KitHeaderCell::prepareForReuse() { stopWatching(); }

// The item has to be locked before item_ is reset, or there would be nothing left to unregister
// from. Calling this twice does no harm.
void KitHeaderCell::stopWatching() {
    if (const std::shared_ptr<Item> item = item_.lock(); item && watch_) {
        item->removeObserver(*watch_);
    }
    watch_.reset();
    item_.reset();
}

}  // namespace plimo::app
