/*
 * Lists the spaces and kits that Plimo reports and tells its owner which kit was clicked.
 * refresh() shows the loading view and sends the request; the reply goes to showSpaces(), which
 * rebuilds all rows and then fits the height. A click passes from the row's clicked signal to
 * rowClicked(), which moves the checkmark and calls didSelectKit. The layout itself is the list of
 * rows: rows() and clickKit() read the widgets back, not the JSON.
 */
#include "SKPlimoPlugin/Toolbar/SKPKitPicker.hpp"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "SKPlimoPlugin/Core/SKPLog.hpp"
#include "SKPlimoPlugin/Core/SKPManager.hpp"
#include "SKPlimoPlugin/Core/SKPUtils.hpp"
#include "SKPlimoPlugin/UIElements/SKPTransparentScroller.hpp"

namespace skp {
namespace {

constexpr int kPickerWidth = 220;
constexpr int kPickerRowHeight = 20;
constexpr int kPickerHeaderHeight = 32;
const QColor kPickerHoverBlue = QColor::fromRgbF(30 / 255.0f, 134 / 255.0f, 248 / 255.0f, 1.0f);
const QColor kPickerTextGrey = QColor::fromRgbF(0.16f, 0.16f, 0.16f);
const QColor kPickerDisabledGrey = QColor::fromRgbF(0.6f, 0.6f, 0.6f);

// Kits are the same when both ids match; names are not compared. With no connected kit nothing
// matches.
bool pickerSameKit(const std::optional<SKPKit>& a, const SKPKit& b) {
    return a && a->spaceID() == b.spaceID() && a->kitID() == b.kitID();
}

}  // namespace

SKPListItem::SKPListItem(SKPKit kit, QWidget* parent) : SKPHoverView(parent), kit_(std::move(kit)) {
    setObjectName("SKPListItem");
    setFixedSize(kPickerWidth, kPickerRowHeight);
    setCursor(Qt::PointingHandCursor);
    // The row is its own hover delegate, so hover changes come back to
    // hoverViewDidChangeHoverState().
    setDelegate(this);
    applyEnabled();
}

void SKPListItem::setBadge(std::string badge) {
    badge_ = std::move(badge);
    update();
}

// Mouse releases and SKPKitPicker::clickKit() both pass through here, so a disabled row stays
// silent for either.
void SKPListItem::click() {
    if (isEnabled()) {
        emit clicked();
    }
}

void SKPListItem::applyEnabled() {
    setHighlightedBackgroundColor(isEnabled() ? std::optional<QColor>(kPickerHoverBlue) : std::nullopt);
    // Disabled wins over hovered: a disabled row is grey and has no highlight even under the
    // pointer.
    textColor_ = !isEnabled() ? kPickerDisabledGrey : hovered() ? QColor(Qt::white) : kPickerTextGrey;
    update();
}

void SKPListItem::changeEvent(QEvent* event) {
    SKPHoverView::changeEvent(event);
    // Qt also sends this when an ancestor is enabled or disabled, so the colours follow the whole
    // picker's state.
    if (event->type() == QEvent::EnabledChange) {
        applyEnabled();
    }
}

void SKPListItem::hoverViewDidChangeHoverState(SKPHoverView&, bool hovered) {
    if (isEnabled()) {
        textColor_ = hovered ? QColor(Qt::white) : kPickerTextGrey;
    }
}

void SKPListItem::mouseReleaseEvent(QMouseEvent* event) {
    SKPHoverView::mouseReleaseEvent(event);
    // Qt sends the release to the pressed widget even when the pointer has left it, so dragging
    // off the row cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        click();
    }
}

void SKPListItem::paintEvent(QPaintEvent* event) {
    SKPHoverView::paintEvent(event);
    QPainter painter(this);
    painter.setPen(textColor_);
    // The 18 and 28 pixel insets add up to the 46 taken off for eliding: in a 220-pixel row the
    // name gets 174 pixels and stops before the badge, which starts at 198.
    painter.drawText(rect().adjusted(18, 0, -28, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(QString::fromStdString(kit_.name()), Qt::ElideRight, width() - 46));
    if (!badge_.empty()) {
        const QRect badgeRect(width() - 22, (height() - 12) / 2, 12, 12);
        QPixmap badge = imageNamed(badge_).pixmap(badgeRect.size(), devicePixelRatioF());
        if (!badge.isNull()) {
            // Keeps the badge's shape and takes the text's colour.
            QPainter tint(&badge);
            tint.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            tint.fillRect(badge.rect(), textColor_);
            // The painter must let go of the pixmap before the pixmap is drawn elsewhere.
            tint.end();
            painter.drawPixmap(badgeRect, badge);
        }
    }
}

SKPListHeaderView::SKPListHeaderView(const QString& title, QWidget* parent) : SKPBorderView(parent) {
    setObjectName("SKPListHeaderView");
    setBorderColor(borderColor());
    setBorderWidth(1);
    setBottomBorder(true);
    setFixedSize(kPickerWidth, kPickerHeaderHeight);
    auto* label = new QLabel(title, this);
    // SKPKitPicker::rows() finds the label by this name and uses the result without a null test,
    // so the two must change together.
    label->setObjectName("titleLabel");
    QFont bold = label->font();
    bold.setBold(true);
    bold.setPixelSize(13);
    label->setFont(bold);
    label->setStyleSheet("color: rgba(0, 0, 0, 102);");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(18, 0, 3, 0);
    layout->addWidget(label);
}

SKPButtonFooterView::SKPButtonFooterView(QWidget* parent) : QWidget(parent), button_(new SKPButton("Button")) {
    setObjectName("SKPButtonFooterView");
    button_->setBackgroundColor(QColor::fromRgbF(0.95f, 0.95f, 0.95f));
    button_->setHoverBackgroundColor(QColor::fromRgbF(0.9f, 0.9f, 0.9f));
    button_->setCornerRadius(3);
    button_->setFixedHeight(24);
    button_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->addWidget(button_, 0, Qt::AlignTop);
    connect(button_, &SKPButton::clicked, this, [this] { buttonSelected(); });
}

void SKPButtonFooterView::buttonSelected() {
    // The press may have moved the list under a still pointer.
    button_->reset();
    // Without a delegate a press only resets the button.
    if (delegate_ != nullptr) {
        delegate_->buttonFooterViewDidSelectButton(*this);
    }
}

// listContent_ must be initialised before list_, which is built on it. C++ initialises members in
// the order the class declares them, so that order matters.
SKPKitPicker::SKPKitPicker(SKPManager& manager, QWidget* parent)
    : QWidget(parent),
      manager_(manager),
      activityIndicator_(new QProgressBar),
      collectionView_(new QScrollArea),
      listContent_(new QWidget),
      list_(new QVBoxLayout(listContent_)) {
    setObjectName("SKPKitPicker");
    activityIndicator_->setObjectName("activityIndicator");
    // An empty range makes QProgressBar show a busy animation instead of a percentage.
    activityIndicator_->setRange(0, 0);
    activityIndicator_->setTextVisible(false);
    activityIndicator_->setFixedSize(64, 6);
    collectionView_->setObjectName("collectionView");
    collectionView_->setFrameShape(QFrame::NoFrame);
    collectionView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    collectionView_->setVerticalScrollBar(new SKPTransparentScroller(Qt::Vertical));
    collectionView_->setWidgetResizable(true);
    collectionView_->setWidget(listContent_);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The loading state: a short running bar in the middle of some room.
    loadingView_ = new QWidget;
    loadingView_->setObjectName("loadingView");
    auto* room = new QVBoxLayout(loadingView_);
    room->setContentsMargins(0, 24, 0, 24);
    room->addWidget(activityIndicator_, 0, Qt::AlignHCenter);
    layout->addWidget(loadingView_);
    layout->addWidget(collectionView_);
    setFixedWidth(kPickerWidth + 16);
    collectionView_->setFixedHeight(minimumListHeight);
}

bool SKPKitPicker::loading() const { return !loadingView_->isHidden(); }

int SKPKitPicker::listHeight() const { return collectionView_->height(); }

int SKPKitPicker::listHeightForContent(int contentHeight) {
    return std::clamp(contentHeight, minimumListHeight, maximumListHeight);
}

// Only stores the limit; the list takes it up when showSpaces() next sets the height.
void SKPKitPicker::setRoom(int listHeight) { room_ = std::clamp(listHeight, minimumListHeight, maximumListHeight); }

void SKPKitPicker::refresh(std::optional<SKPKit> connected) {
    selectedKit_ = std::move(connected);
    collectionView_->hide();
    loadingView_->show();
    // Numbers each request so that only the latest reply is shown. If a second refresh starts
    // before the first reply, that reply carries 1 while refreshes_ is 2, and it is dropped.
    const std::uint64_t serial = ++refreshes_;
    QPointer<SKPKitPicker> self(this);
    manager_.makeDataRequest(
        "GET", "/v1/spaces", std::nullopt,
        [self, serial](const std::optional<nlohmann::json>& result, const std::optional<SKPError>& error) {
            // The null test must come first: the picker may be gone when the reply arrives.
            if (self == nullptr || serial != self->refreshes_) {
                return;
            }
            if (error || !result) {
                // Plimo may have gone or signed out; the status check says which.
                self->manager_.checkPlimoStatus();
                return;
            }
            // find() gives end() on JSON that is no object, so a reply without a "spaces" array
            // becomes an empty list and still ends the loading state.
            const auto spaces = result->find("spaces");
            self->showSpaces(spaces != result->end() && spaces->is_array() ? *spaces : nlohmann::json::array());
        });
}

void SKPKitPicker::showSpaces(nlohmann::json spaces) {
    spaces_ = std::move(spaces);
    // takeAt() hands over the layout item, and deleting that does not delete its widget, so both
    // are deleted; the stretch at the end has a null widget. Rows go at once, so this must not run
    // inside a row's own clicked signal.
    while (QLayoutItem* old = list_->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    // Adds up the fixed heights, which is exact because the layout has no margins or spacing: two
    // spaces of three kits each give 2 * 32 + 6 * 20 = 184.
    int contentHeight = 0;
    for (const nlohmann::json& space : spaces_) {
        const std::string title = space.is_object() ? space.value("name", std::string()) : std::string();
        list_->addWidget(new SKPListHeaderView(QString::fromStdString(title)));
        contentHeight += kPickerHeaderHeight;
        const auto kits = space.is_object() ? space.find("kits") : space.end();
        // A space without a usable kit array keeps its header and gets no rows.
        if (!space.is_object() || kits == space.end() || !kits->is_array()) {
            continue;
        }
        for (const nlohmann::json& kitData : *kits) {
            std::optional<SKPKit> kit = SKPKit::withData(kitData);
            if (!kit) {
                continue;
            }
            auto* item = new SKPListItem(*kit);
            // The checkmark takes the place of the access badge, so the connected kit does not
            // show whether it can be edited.
            item->setBadge(pickerSameKit(selectedKit_, *kit) ? "sk_checkmark"
                           : kit->canEdit()                  ? "sk_read_write"
                                                             : "sk_read_only");
            connect(item, &SKPListItem::clicked, this, [this, item] { rowClicked(*item); });
            list_->addWidget(item);
            contentHeight += kPickerRowHeight;
        }
    }
    // Takes up spare height, so that a short list stays at the top.
    list_->addStretch(1);
    loadingView_->hide();
    collectionView_->show();
    SKPLog("Loaded spaces");
    // With `this` as context, the timer does nothing if the picker is destroyed first. room_ is
    // read when it fires, so a setRoom() call in between still counts.
    QTimer::singleShot(50, this, [this, contentHeight] {
        collectionView_->setFixedHeight(std::min(listHeightForContent(contentHeight), room_));
        adjustSize();
        // Sent after adjustSize(), so that receivers read the new size.
        emit resized();
    });
}

nlohmann::json SKPKitPicker::rows() const {
    nlohmann::json rows = nlohmann::json::array();
    std::string space;
    for (int index = 0; index < list_->count(); ++index) {
        QWidget* widget = list_->itemAt(index)->widget();
        if (auto* header = qobject_cast<SKPListHeaderView*>(widget)) {
            // Rows follow their header in the layout, so the last title seen is the space of each
            // item after it. The final stretch has no widget and fails both casts.
            space = header->findChild<QLabel*>("titleLabel")->text().toStdString();
        } else if (auto* item = qobject_cast<SKPListItem*>(widget)) {
            rows.push_back({{"space", space},
                            {"space_id", item->kit().spaceID()},
                            {"kit_uuid", item->kit().kitID()},
                            {"name", item->kit().name()},
                            {"badge", item->badge()}});
        }
    }
    return rows;
}

// True means that the row was found, not that a kit was selected: a disabled row or the connected
// kit's row ignores the click and still gives true.
bool SKPKitPicker::clickKit(const std::string& spaceID, const std::string& kitID) {
    for (SKPListItem* item : listContent_->findChildren<SKPListItem*>()) {
        if (item->kit().spaceID() == spaceID && item->kit().kitID() == kitID) {
            item->click();
            return true;
        }
    }
    return false;
}

void SKPKitPicker::rowClicked(SKPListItem& item) {
    if (pickerSameKit(selectedKit_, item.kit())) {
        return;
    }
    // Old checkmarks must go before the new one is set, or this loop would clear that too. A row
    // that loses its checkmark has no badge until showSpaces() builds the rows again.
    for (SKPListItem* other : listContent_->findChildren<SKPListItem*>()) {
        if (other->badge() == "sk_checkmark") {
            other->setBadge("");
        }
    }
    item.setBadge("sk_checkmark");
    if (didSelectKit) {
        didSelectKit(item.kit());
    }
}

}  // namespace skp
